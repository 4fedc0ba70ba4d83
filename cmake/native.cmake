# Native build: the desktop host, the engine's native tests, tools and benchmarks.

find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(Threads REQUIRED)

set(KESTRUM_APP_ID "dev.kestrum.Kestrum" CACHE STRING "application identifier; names the per-user data folder")

# --- host core: everything of the host that needs no window system --------
file(GLOB KESTRUM_HOST_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/host/*.cpp
  ${PROJECT_SOURCE_DIR}/host/app/*.cpp)
list(FILTER KESTRUM_HOST_CORE_SOURCES EXCLUDE REGEX "(_gtk|/main)\\.cpp$")
add_library(kestrum_host_core STATIC ${KESTRUM_HOST_CORE_SOURCES})
target_include_directories(kestrum_host_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(kestrum_host_core PUBLIC
  KESTRUM_VERSION="${KESTRUM_PRODUCT_VERSION}"
  KESTRUM_PRODUCT_NAME="${KESTRUM_PRODUCT_NAME}"
  KESTRUM_APP_ID="${KESTRUM_APP_ID}")
target_link_libraries(kestrum_host_core PUBLIC
  nlohmann_json::nlohmann_json PkgConfig::LIBZIP PkgConfig::BROTLI Threads::Threads)
target_compile_options(kestrum_host_core PRIVATE -Wall -Wextra)

# --- host shell: window, web view, schemes, dialogs (GTK + WebKitGTK) -------
file(GLOB KESTRUM_HOST_SHELL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/host/app/*_gtk.cpp)
add_library(kestrum_host_shell STATIC ${KESTRUM_HOST_SHELL_SOURCES})
target_link_libraries(kestrum_host_shell PUBLIC kestrum_host_core
  PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::SOUP)
target_compile_options(kestrum_host_shell PRIVATE -Wall -Wextra)

# --- embedded file table ------------------------------------------------------
# The front end as built (static files, bundle, engine module) is compressed
# with brotli at build time and compiled into the program.
add_executable(kestrum-embed ${PROJECT_SOURCE_DIR}/host/tools/embed_files.cpp)
target_link_libraries(kestrum-embed PRIVATE PkgConfig::BROTLI)

set(KESTRUM_FRONTEND_DIST "${PROJECT_SOURCE_DIR}/build/frontend-dist" CACHE PATH
  "the built front end to embed (made by scripts/build-frontend.sh)")
if(EXISTS "${KESTRUM_FRONTEND_DIST}/index.html")
  file(GLOB_RECURSE KESTRUM_FRONTEND_FILES CONFIGURE_DEPENDS "${KESTRUM_FRONTEND_DIST}/*")
  set(EMBED_OUT ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  add_custom_command(
    OUTPUT ${EMBED_OUT}/embedded_table.cpp ${EMBED_OUT}/embedded_blob.S ${EMBED_OUT}/embedded.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${EMBED_OUT}
    COMMAND kestrum-embed ${KESTRUM_FRONTEND_DIST} ${EMBED_OUT}
    DEPENDS kestrum-embed ${KESTRUM_FRONTEND_FILES}
    COMMENT "Compressing the front end into the embedded file table"
    VERBATIM)
  set_source_files_properties(${EMBED_OUT}/embedded_blob.S PROPERTIES
    OBJECT_DEPENDS ${EMBED_OUT}/embedded.bin)
  enable_language(ASM)
  add_library(kestrum_embedded_frontend STATIC
    ${EMBED_OUT}/embedded_table.cpp ${EMBED_OUT}/embedded_blob.S)
  target_include_directories(kestrum_embedded_frontend PRIVATE ${PROJECT_SOURCE_DIR})

  add_executable(kestrum ${PROJECT_SOURCE_DIR}/host/app/main.cpp)
  target_link_libraries(kestrum PRIVATE kestrum_host_shell kestrum_embedded_frontend)

  add_executable(kestrum-e2e ${PROJECT_SOURCE_DIR}/tests/e2e/harness/kestrum_e2e.cpp)
  target_link_libraries(kestrum-e2e PRIVATE kestrum_host_shell kestrum_embedded_frontend)
  set_target_properties(kestrum kestrum-e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
  message(WARNING "No built front end at ${KESTRUM_FRONTEND_DIST}: the kestrum program is not built. "
                  "Run scripts/build-frontend.sh first (scripts/start.sh does everything).")
endif()

# --- tests --------------------------------------------------------------------
if(KESTRUM_ENGINE_TEST_SOURCES)
  add_executable(kestrum_engine_tests ${KESTRUM_ENGINE_TEST_SOURCES})
  target_link_libraries(kestrum_engine_tests PRIVATE kestrum_engine GTest::gtest_main)
  if(TARGET kestrum_gamegen_writers)
    target_link_libraries(kestrum_engine_tests PRIVATE kestrum_gamegen_writers)
  endif()
  target_include_directories(kestrum_engine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(kestrum_engine_tests PRIVATE
    KESTRUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME engine COMMAND kestrum_engine_tests)
endif()

file(GLOB_RECURSE KESTRUM_HOST_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/host/*.cpp)
if(KESTRUM_HOST_TEST_SOURCES)
  add_executable(kestrum_host_tests ${KESTRUM_HOST_TEST_SOURCES})
  target_link_libraries(kestrum_host_tests PRIVATE kestrum_host_shell GTest::gtest_main GTest::gmock)
  target_include_directories(kestrum_host_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME host COMMAND kestrum_host_tests)
endif()

# --- tools: each folder under tools/ with a CMakeLists.txt -------------------
file(GLOB KESTRUM_TOOL_LISTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(list_file ${KESTRUM_TOOL_LISTS})
  get_filename_component(tool_dir ${list_file} DIRECTORY)
  add_subdirectory(${tool_dir})
endforeach()

# --- tests of the source checks (tests/checks) -------------------------------
file(GLOB KESTRUM_CHECK_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/checks/*.cpp)
if(KESTRUM_CHECK_TEST_SOURCES AND TARGET kestrum_source_check)
  add_executable(kestrum_check_tests ${KESTRUM_CHECK_TEST_SOURCES})
  target_link_libraries(kestrum_check_tests PRIVATE kestrum_source_check GTest::gtest_main)
  add_test(NAME checks COMMAND kestrum_check_tests)
endif()

# --- benchmarks: tests/bench/*.cpp, one program ------------------------------
file(GLOB KESTRUM_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/bench/*.cpp)
if(KESTRUM_BENCH_SOURCES AND benchmark_FOUND)
  add_executable(kestrum_benchmarks ${KESTRUM_BENCH_SOURCES})
  target_link_libraries(kestrum_benchmarks PRIVATE kestrum_engine kestrum_host_core benchmark::benchmark)
  target_include_directories(kestrum_benchmarks PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The tick benchmark mounts the generated game with the engine's own files.
  target_compile_definitions(kestrum_benchmarks PRIVATE KESTRUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(TARGET kestrum_gamegen_writers)
    target_link_libraries(kestrum_benchmarks PRIVATE kestrum_gamegen_writers)
  endif()
endif()

# The game tick timed the same way in both builds, for the WebAssembly/native
# ratio (tests/bench/wasm/run_game_tick_bench.sh); not built by default.
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_game_tick_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/game_tick_bench.cpp)
  target_link_libraries(kestrum_game_tick_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_game_tick_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/bench)
  target_compile_definitions(kestrum_game_tick_bench PRIVATE KESTRUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endif()

# The unit order tick timed the same way in both builds, for the
# WebAssembly/native ratio (tests/bench/wasm/run_unit_order_bench.sh); not
# built by default.
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_unit_order_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/unit_order_bench.cpp)
  target_link_libraries(kestrum_unit_order_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_unit_order_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/bench)
endif()

# The rules build timed the same way in both builds, for the WebAssembly/native
# ratio (tests/bench/wasm/run_rules_build_bench.sh); not built by default.
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_rules_build_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/rules_build_bench.cpp)
  target_link_libraries(kestrum_rules_build_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_rules_build_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/bench)
endif()
