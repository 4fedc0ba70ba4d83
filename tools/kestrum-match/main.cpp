// kestrum-match: builds a skirmish match from the command line, runs it
// headless and prints its world hashes (match_runner.h). The same program is
// built over the WebAssembly engine for Node (build/wasm/kestrum-match.mjs).
#include <iostream>
#include <string>
#include <vector>

#include "match_runner.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv + 1, argv + argc);
  return kestrum::tools::runMatchCommand(words, std::cout, std::cerr);
}
