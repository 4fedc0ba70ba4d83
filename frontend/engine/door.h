#pragma once
// The door's one error convention. Every function and method the page calls
// returns an envelope instead of throwing:
//
//   { ok: true, value }                      the call's result (undefined for void)
//   { ok: false, error: { name, message } }  the engine's failure
//
// `name` is the engine's error class where callers tell failures apart
// (FileNotFoundError, IOError, InvalidGamePathError, InvalidArchiveError,
// CsfFormatError, PcxError, ReplayFormatError, ...) and "Error" for anything else; `message` is the
// engine's fixed English text. The page's wrapper (engine_module.ts) unwraps
// the envelope in one place and throws the matching TypeScript class.
//
// Why values and not exceptions: a C++ exception turned into a JavaScript
// throw unwinds through embind's frames, and a JavaScript exception through
// the engine's; neither is something every web view survives reliably. Inside
// guard() a throw never leaves C++.
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "data/images/pcx_file.h"
#include "data/mix/archive.h"
#include "data/strings/csf_file.h"
#include "sim/replays/replay.h"

namespace kestrum::door {

inline emscripten::val success(emscripten::val value) {
  emscripten::val envelope = emscripten::val::object();
  envelope.set("ok", true);
  envelope.set("value", std::move(value));
  return envelope;
}

inline emscripten::val failure(const std::string& name, const std::string& message) {
  emscripten::val error = emscripten::val::object();
  error.set("name", name);
  error.set("message", message);
  emscripten::val envelope = emscripten::val::object();
  envelope.set("ok", false);
  envelope.set("error", error);
  return envelope;
}

// The envelope of the exception being handled. The most derived classes come
// first; a class the page does not tell apart is a plain "Error".
inline emscripten::val currentFailure() {
  try {
    throw;
  } catch (const FileNotFoundError& e) {
    return failure("FileNotFoundError", e.what());
  } catch (const IOError& e) {
    return failure("IOError", e.what());
  } catch (const InvalidGamePathError& e) {
    return failure("InvalidGamePathError", e.what());
  } catch (const data::InvalidArchiveError& e) {
    return failure("InvalidArchiveError", e.what());
  } catch (const data::strings::CsfFormatError& e) {
    return failure("CsfFormatError", e.what());
  } catch (const data::images::PcxError& e) {
    return failure("PcxError", e.what());
  } catch (const sim::replays::ReplayFormatError& e) {
    return failure("ReplayFormatError", e.what());
  } catch (const std::bad_alloc&) {
    return failure("RangeError", "The engine ran out of memory");
  } catch (const std::exception& e) {
    return failure("Error", e.what());
  } catch (...) {
    return failure("Error", "Unknown engine failure");
  }
}

// Runs `body` and wraps what it returns (or throws) in the envelope. `body`
// may return nothing, an emscripten::val, or anything val can be built from.
template <typename Body>
emscripten::val guard(Body&& body) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      std::forward<Body>(body)();
      return success(emscripten::val::undefined());
    } else {
      return success(emscripten::val(std::forward<Body>(body)()));
    }
  } catch (...) {
    return currentFailure();
  }
}

}  // namespace kestrum::door
