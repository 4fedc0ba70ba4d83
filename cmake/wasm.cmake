# WebAssembly build (Emscripten): the engine module for the page and the
# engine test suite for Node.

# Exceptions must be real WebAssembly exceptions: the default turns a throw into an abort.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# libc++ declares its string members as extern templates, so every call into
# them goes out of line to the size-optimised copies in the library; string
# building (INI serialisation, name normalisation) was 8-12 x slower than
# natively. Instantiating them in the engine's own code lets them inline
# (measured by tests/bench/wasm/run_engine_wasm_bench.sh; docs/boot.md).
option(KESTRUM_WASM_INLINE_LIBCXX "Instantiate libc++ templates inline in the engine" ON)
if(KESTRUM_WASM_INLINE_LIBCXX)
  target_compile_definitions(kestrum_base PUBLIC _LIBCPP_DISABLE_EXTERN_TEMPLATE)
endif()

# The engine module loaded by the page: embind bindings over the engine library.
file(GLOB KESTRUM_BINDING_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frontend/engine/*.cpp)
add_executable(kestrum_engine_module ${KESTRUM_BINDING_SOURCES})
target_link_libraries(kestrum_engine_module PRIVATE kestrum_engine)
set_target_properties(kestrum_engine_module PROPERTIES OUTPUT_NAME "kestrum_engine" SUFFIX ".mjs")
target_link_options(kestrum_engine_module PRIVATE
  -lembind
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=createKestrumEngine
  -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=4GB
  -sFILESYSTEM=0
  -O2)
target_compile_options(kestrum_engine_module PRIVATE -O2)

# The same module built for Node, for the front end's unit tests.
add_executable(kestrum_engine_node ${KESTRUM_BINDING_SOURCES})
target_link_libraries(kestrum_engine_node PRIVATE kestrum_engine)
set_target_properties(kestrum_engine_node PROPERTIES OUTPUT_NAME "kestrum_engine_node" SUFFIX ".cjs")
target_link_options(kestrum_engine_node PRIVATE
  -lembind
  -sMODULARIZE=1
  -sEXPORT_NAME=createKestrumEngine
  -sENVIRONMENT=node
  -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=4GB
  -O2)

# GoogleTest from Debian's sources, compiled with em++.
set(GTEST_SRC /usr/src/googletest/googletest)
add_library(gtest_wasm STATIC ${GTEST_SRC}/src/gtest-all.cc ${GTEST_SRC}/src/gtest_main.cc)
target_include_directories(gtest_wasm PUBLIC ${GTEST_SRC}/include PRIVATE ${GTEST_SRC})
target_compile_options(gtest_wasm PRIVATE -w)

if(KESTRUM_ENGINE_TEST_SOURCES)
  add_executable(kestrum_engine_tests ${KESTRUM_ENGINE_TEST_SOURCES})
  target_link_libraries(kestrum_engine_tests PRIVATE kestrum_engine gtest_wasm)
  if(TARGET kestrum_gamegen_writers)
    target_link_libraries(kestrum_engine_tests PRIVATE kestrum_gamegen_writers)
  endif()
  target_include_directories(kestrum_engine_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(kestrum_engine_tests PRIVATE
    KESTRUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set_target_properties(kestrum_engine_tests PROPERTIES SUFFIX ".cjs")
  # NODERAWFS lets tests that read golden files use the real file system.
  target_link_options(kestrum_engine_tests PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
    -sEXIT_RUNTIME=1 -O1)
  target_compile_options(kestrum_engine_tests PRIVATE -O1)
endif()

# The engine's string and lookup paths timed under Node (tests/bench/wasm).
add_executable(kestrum_engine_wasm_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/engine_wasm_bench.cpp)
target_link_libraries(kestrum_engine_wasm_bench PRIVATE kestrum_engine)
set_target_properties(kestrum_engine_wasm_bench PROPERTIES SUFFIX ".cjs")
target_link_options(kestrum_engine_wasm_bench PRIVATE
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -O2)
target_compile_options(kestrum_engine_wasm_bench PRIVATE -O2)

# The rules build timed the same way as natively (tests/bench/wasm/run_rules_build_bench.sh).
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_rules_build_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/rules_build_bench.cpp)
  target_link_libraries(kestrum_rules_build_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_rules_build_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/bench)
  set_target_properties(kestrum_rules_build_bench PROPERTIES SUFFIX ".cjs")
  target_link_options(kestrum_rules_build_bench PRIVATE
    -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sEXIT_RUNTIME=1 -O2)
endif()

# The unit order tick timed the same way as natively (tests/bench/wasm/run_unit_order_bench.sh).
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_unit_order_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/unit_order_bench.cpp)
  target_link_libraries(kestrum_unit_order_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_unit_order_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/bench)
  set_target_properties(kestrum_unit_order_bench PROPERTIES SUFFIX ".cjs")
  target_link_options(kestrum_unit_order_bench PRIVATE
    -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sEXIT_RUNTIME=1 -O2)
endif()

# The game tick timed the same way as natively (tests/bench/wasm/run_game_tick_bench.sh).
if(TARGET kestrum_gamegen_writers)
  add_executable(kestrum_game_tick_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/bench/wasm/game_tick_bench.cpp)
  target_link_libraries(kestrum_game_tick_bench PRIVATE kestrum_engine kestrum_gamegen_writers)
  target_include_directories(kestrum_game_tick_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/bench)
  target_compile_definitions(kestrum_game_tick_bench PRIVATE KESTRUM_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set_target_properties(kestrum_game_tick_bench PROPERTIES SUFFIX ".cjs")
  # NODERAWFS: the engine's own files are read from the source tree.
  target_link_options(kestrum_game_tick_bench PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
    -sEXIT_RUNTIME=1 -O2)
endif()

# The headless match runner over the WebAssembly engine, for Node: the same
# tools/kestrum-match program as natively, with the tools' game-folder mount
# (build/wasm/kestrum-match.mjs).
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/game-mount ${CMAKE_BINARY_DIR}/tools/game-mount)
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/kestrum-match ${CMAKE_BINARY_DIR}/tools/kestrum-match)
