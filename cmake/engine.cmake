# The engine library: every .cpp under frontend/data and frontend/sim.
# New source files are picked up without editing this file.

file(GLOB_RECURSE KESTRUM_ENGINE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/frontend/data/*.cpp
  ${PROJECT_SOURCE_DIR}/frontend/sim/*.cpp)

add_library(kestrum_engine STATIC ${KESTRUM_ENGINE_SOURCES})
target_include_directories(kestrum_engine PUBLIC ${PROJECT_SOURCE_DIR}/frontend)
target_compile_definitions(kestrum_engine PUBLIC
  KESTRUM_VERSION="${KESTRUM_PRODUCT_VERSION}"
  KESTRUM_PRODUCT_NAME="${KESTRUM_PRODUCT_NAME}")

# Determinism: no contraction of a*b+c into FMA, no fast-math, no host-specific ISA.
set(KESTRUM_DETERMINISM_FLAGS -ffp-contract=off -fno-fast-math)
target_compile_options(kestrum_engine PUBLIC ${KESTRUM_DETERMINISM_FLAGS})
# The library is created before wasm.cmake sets its directory options, so it
# needs real WebAssembly exceptions here: without them a catch inside the
# engine never matches and every handled error escapes to the caller.
if(EMSCRIPTEN)
  target_compile_options(kestrum_engine PUBLIC -fwasm-exceptions)
endif()
if(NOT EMSCRIPTEN)
  target_compile_options(kestrum_engine PRIVATE -Wall -Wextra)
endif()

# Engine tests: every tests/engine/*.cpp; the same sources run natively and
# (compiled with Emscripten) under Node.
file(GLOB_RECURSE KESTRUM_ENGINE_TEST_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/engine/*.cpp)

# Writers of the synthetic game generator (tools/gamegen/writers): built both
# ways so that engine tests read what the writers wrote, natively and in wasm.
file(GLOB_RECURSE KESTRUM_GAMEGEN_WRITER_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tools/gamegen/writers/*.cpp)
if(KESTRUM_GAMEGEN_WRITER_SOURCES)
  add_library(kestrum_gamegen_writers STATIC ${KESTRUM_GAMEGEN_WRITER_SOURCES})
  target_include_directories(kestrum_gamegen_writers PUBLIC ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/frontend)
  target_link_libraries(kestrum_gamegen_writers PUBLIC kestrum_engine)
endif()
