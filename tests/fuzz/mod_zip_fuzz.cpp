// libFuzzer target for mod archive extraction: imports arbitrary bytes as a
// ZIP into a private mod store and checks what the import left on disk: on
// success one token folder of regular files and folders that matches the
// result, on failure nothing at all, and never anything outside the store.
// Built and run by run-mod-zip-fuzz.sh under ASan and UBSan.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/mod_import.h"

namespace {

namespace fs = std::filesystem;

const fs::path& workFolder() {
  static const fs::path folder = [] {
    const fs::path made = fs::temp_directory_path() / ("kestrum-mod-zip-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made);
    ::setenv("XDG_DATA_HOME", (made / "data").c_str(), 1);
    return made;
  }();
  return folder;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& work = workFolder();
  const fs::path archive = work / "picked.zip";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto result = kestrum::host::import_mod_source({archive.string()}, "archives");
  const fs::path store = kestrum::host::mod_store_root().value();

  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(store)) {
    ++entries;
    check(result.ok() && entry.path().filename() == result.value()["token"].get<std::string>());
  }
  check(entries == (result.ok() ? 1u : 0u));
  if (result.ok()) {
    const fs::path folder = store / result.value()["token"].get<std::string>();
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto status = entry.symlink_status();
      check(fs::is_directory(status) || fs::is_regular_file(status));
      if (fs::is_regular_file(status)) ++files;
    }
    check(files == result.value()["files"].size());
    check(kestrum::host::delete_mod_import(result.value()["token"]).ok());
  }
  // Nothing beside the picked archive and the data folder.
  for (const auto& entry : fs::directory_iterator(work)) {
    const auto name = entry.path().filename();
    check(name == "picked.zip" || name == "data");
  }
  return 0;
}
