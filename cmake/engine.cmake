# The engine library in three layers, each its own target:
#   kestrum_base  frontend/base  numbers as JavaScript computes them, bits, log,
#                                file errors, game paths, UTF-8/UTF-16 and case
#                                helpers, hashing, containers
#   kestrum_data  frontend/data  game formats, the resource file system, INI,
#                                strings and the `Engine` resource facade
#   kestrum_sim   frontend/sim   the deterministic world
# The simulation may use base and the read-only data models, never the
# resource file system or the facade (kestrum-check-sources, tools/source-check,
# checks it in the test command).
# New source files are picked up without editing this file.

# Determinism: no contraction of a*b+c into FMA, no fast-math, no host-specific ISA.
set(KESTRUM_DETERMINISM_FLAGS -ffp-contract=off -fno-fast-math)

# kestrum_engine_layer(NAME FOLDER [DEPENDS...]): one layer from the .cpp files under FOLDER.
function(kestrum_engine_layer name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frontend/${folder}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/frontend)
  target_compile_options(${name} PUBLIC ${KESTRUM_DETERMINISM_FLAGS})
  # Each layer is created before wasm.cmake sets its directory options, so
  # it needs real WebAssembly exceptions here: without them a catch inside
  # the engine never matches and every handled error escapes to the caller.
  if(EMSCRIPTEN)
    target_compile_options(${name} PUBLIC -fwasm-exceptions)
  else()
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  endif()
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

kestrum_engine_layer(kestrum_base base)
target_compile_definitions(kestrum_base PRIVATE
  KESTRUM_VERSION="${KESTRUM_PRODUCT_VERSION}"
  KESTRUM_PRODUCT_NAME="${KESTRUM_PRODUCT_NAME}")
kestrum_engine_layer(kestrum_data data kestrum_base)
kestrum_engine_layer(kestrum_sim sim kestrum_base kestrum_data)

# The whole engine, for the door, tools and tests.
add_library(kestrum_engine INTERFACE)
target_link_libraries(kestrum_engine INTERFACE kestrum_sim kestrum_data kestrum_base)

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
