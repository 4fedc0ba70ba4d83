/*
 * Finds includes that cross the layers and, in the sim layer, names and loops whose outcome may
 * differ between builds or peers. checkSources parses the files that belong to a layer, gathers
 * the aliases and declared names of unordered containers over the whole set, and only then runs
 * one FileChecker per file with the names its includes bring in. The checks of a FileChecker
 * append to one shared list of findings, and applyMarkers has to come last because it needs that
 * full list to tell which markers were of use. Matching looks at neighbouring tokens and does not
 * parse C++, so the rules below are patterns of token text.
 */
#include "source-check/source_checks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "source-check/source_text.h"

namespace kestrum::checks {
namespace {

// --- forbidden names in the simulation ------------------------------------------

// Call: only a call of the function counts (so a member `time()` or a
// declaration `double pow(...)` of our own does not); Use: any mention.
enum class Match { Call, Use };

// The views refer to string literals, so a copy of this struct stays valid for the whole run.
struct ForbiddenName {
  std::string_view rule;
  Match match;
  std::string_view why;
};

constexpr std::string_view kMathWhy =
    "the platform's transcendental functions round differently in each C library and in V8; "
    "use the det:: helpers (sim/math/det_math.h)";
constexpr std::string_view kSortWhy =
    "the order of equal elements is the library's choice, so builds disagree; use std::stable_sort";
constexpr std::string_view kHeapWhy =
    "ties come out in an order the library chooses; use BinaryHeap (base/containers/binary_heap.h)";
constexpr std::string_view kRandomWhy =
    "the world draws only from the game's Prng (sim/random/prng.h), seeded by the match; any other source "
    "differs between peers and replays";
constexpr std::string_view kDistributionWhy =
    "each standard library turns draws into numbers its own way; draw from the game's Prng (sim/random/prng.h)";
constexpr std::string_view kClockWhy =
    "a clock reads differently on every peer; the world's time is its tick count and nothing in it is seeded "
    "from the time";

// The platform's square root is deterministic (IEEE 754 requires it correctly
// rounded), but the world's root is the game's own Newton iteration, whose
// last bits differ from it: a world that mixed the two would drift from the
// game's numbers.
constexpr std::string_view kSqrtWhy =
    "the world's square root is the game's own iteration (det::sqrt in sim/math/det_math.h), whose last bits "
    "differ from the platform's correctly rounded one";
// Base names only: forbiddenNames() adds the `f` and `l` forms, so `sin` covers `sinf` and `sinl`
// as well. A name with another ending, such as `atan2`, needs its own entry.
constexpr std::string_view kMathNames[] = {"sin",  "cos",   "tan",   "asin",  "acos",  "atan",   "atan2",
                                           "sinh", "cosh",  "tanh",  "asinh", "acosh", "atanh",  "exp",
                                           "exp2", "expm1", "log",   "log2",  "log10", "log1p",  "logb",
                                           "pow",  "cbrt",  "hypot", "erf",   "erfc",  "tgamma", "lgamma"};

struct NamedRule {
  std::string_view name;
  std::string_view rule;
  Match match;
  std::string_view why;
};

// Types use Match::Use because `std::mt19937 gen;` has no "(" after the type name. Functions use
// Match::Call so that a plain variable named `time` or `sample` passes. Each rule string must also
// stand in kKnownRules, or a marker that allows it is reported as unknown.
constexpr NamedRule kNamedRules[] = {
    {"sort", "unstable-sort", Match::Call, kSortWhy},
    {"partial_sort", "unstable-sort", Match::Call, kSortWhy},
    {"partial_sort_copy", "unstable-sort", Match::Call, kSortWhy},
    {"nth_element", "unstable-sort", Match::Call, kSortWhy},
    {"qsort", "unstable-sort", Match::Call, kSortWhy},
    {"priority_queue", "unstable-sort", Match::Use, kHeapWhy},
    {"make_heap", "unstable-sort", Match::Call, kHeapWhy},
    {"push_heap", "unstable-sort", Match::Call, kHeapWhy},
    {"pop_heap", "unstable-sort", Match::Call, kHeapWhy},
    {"sort_heap", "unstable-sort", Match::Call, kHeapWhy},
    {"rand", "random-source", Match::Call, kRandomWhy},
    {"srand", "random-source", Match::Call, kRandomWhy},
    {"random", "random-source", Match::Call, kRandomWhy},
    {"srandom", "random-source", Match::Call, kRandomWhy},
    {"drand48", "random-source", Match::Call, kRandomWhy},
    {"lrand48", "random-source", Match::Call, kRandomWhy},
    {"mrand48", "random-source", Match::Call, kRandomWhy},
    {"arc4random", "random-source", Match::Call, kRandomWhy},
    {"getrandom", "random-source", Match::Call, kRandomWhy},
    {"random_shuffle", "random-source", Match::Call, kRandomWhy},
    {"shuffle", "random-source", Match::Call, kRandomWhy},
    {"sample", "random-source", Match::Call, kRandomWhy},
    {"random_device", "random-source", Match::Use, kRandomWhy},
    {"mt19937", "random-source", Match::Use, kRandomWhy},
    {"mt19937_64", "random-source", Match::Use, kRandomWhy},
    {"minstd_rand", "random-source", Match::Use, kRandomWhy},
    {"minstd_rand0", "random-source", Match::Use, kRandomWhy},
    {"default_random_engine", "random-source", Match::Use, kRandomWhy},
    {"ranlux24", "random-source", Match::Use, kRandomWhy},
    {"ranlux48", "random-source", Match::Use, kRandomWhy},
    {"ranlux24_base", "random-source", Match::Use, kRandomWhy},
    {"ranlux48_base", "random-source", Match::Use, kRandomWhy},
    {"knuth_b", "random-source", Match::Use, kRandomWhy},
    {"mersenne_twister_engine", "random-source", Match::Use, kRandomWhy},
    {"linear_congruential_engine", "random-source", Match::Use, kRandomWhy},
    {"subtract_with_carry_engine", "random-source", Match::Use, kRandomWhy},
    {"discard_block_engine", "random-source", Match::Use, kRandomWhy},
    {"independent_bits_engine", "random-source", Match::Use, kRandomWhy},
    {"shuffle_order_engine", "random-source", Match::Use, kRandomWhy},
    {"seed_seq", "random-source", Match::Use, kRandomWhy},
    {"time", "clock", Match::Call, kClockWhy},
    {"clock", "clock", Match::Call, kClockWhy},
    {"gettimeofday", "clock", Match::Call, kClockWhy},
    {"clock_gettime", "clock", Match::Call, kClockWhy},
    {"system_clock", "clock", Match::Use, kClockWhy},
    {"steady_clock", "clock", Match::Use, kClockWhy},
    {"high_resolution_clock", "clock", Match::Use, kClockWhy},
    {"file_clock", "clock", Match::Use, kClockWhy},
    {"utc_clock", "clock", Match::Use, kClockWhy},
};

// Built on the first call and shared by later ones. The transparent std::less<> lets find() take a
// string_view without building a std::string. emplace keeps the entry already present when a key
// repeats, so an earlier group would win over a later one.
const std::map<std::string, ForbiddenName, std::less<>>& forbiddenNames() {
  static const auto table = [] {
    std::map<std::string, ForbiddenName, std::less<>> names;
    for (std::string_view base : kMathNames)
      for (std::string_view suffix : {"", "f", "l"})
        names.emplace(std::string(base) + std::string(suffix), ForbiddenName{"platform-math", Match::Call, kMathWhy});
    // Kept out of kMathNames so that the finding gives the root's own reason. The rule is still
    // platform-math, so the same marker allows it.
    for (std::string_view name : {"sqrt", "sqrtf", "sqrtl"})
      names.emplace(std::string(name), ForbiddenName{"platform-math", Match::Call, kSqrtWhy});
    for (const auto& named : kNamedRules)
      names.emplace(std::string(named.name), ForbiddenName{named.rule, named.match, named.why});
    return names;
  }();
  return table;
}

// The table is asked first, then the ending, so `uniform_int_distribution` needs no row of its
// own. The size test also protects the subtraction: for a name shorter than the suffix it would
// wrap, and substr would throw.
std::optional<ForbiddenName> forbiddenName(std::string_view name) {
  const auto& names = forbiddenNames();
  if (auto it = names.find(name); it != names.end()) return it->second;
  constexpr std::string_view suffix = "_distribution";
  if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
    return ForbiddenName{"random-source", Match::Use, kDistributionWhy};
  return std::nullopt;
}

// The rules a marker may allow. A new rule has to be added here too, or applyMarkers rejects its
// markers. "marker" is left out, as findings about markers cannot be allowed.
const std::set<std::string_view> kKnownRules = {"layer-include", "unordered-iteration", "platform-math",
                                                "unstable-sort", "random-source",       "clock"};

// Words after which a name followed by "(" is still a call, not a declaration.
const std::set<std::string_view> kExpressionKeywords = {
    "return", "case", "else", "do", "throw", "co_return", "co_yield", "and", "or", "not", "new", "delete", "sizeof"};

// Keywords such as `return` or `const` pass as well, because the tokenizer does not tell them from
// names. Callers that care consult kExpressionKeywords.
bool isIdentifier(const Token& t) { return t.kind == TokenKind::Identifier; }
// An index past the end gives false, so callers can look ahead without a bounds check of their
// own.
bool is(const std::vector<Token>& tokens, std::size_t i, std::string_view text) {
  return i < tokens.size() && tokens[i].text == text;
}

// --- unordered containers ---------------------------------------------------------

const std::set<std::string> kUnorderedTypes = {"unordered_map", "unordered_set", "unordered_multimap",
                                               "unordered_multiset"};

// Past the template arguments that open at `i` ("<"); returns `i` when none open there.
std::size_t skipTemplateArguments(const std::vector<Token>& tokens, std::size_t i) {
  if (!is(tokens, i, "<")) return i;
  // Angle brackets and parentheses share one counter. The tokenizer delivers `>>` as two tokens,
  // so `<int, vector<int>>` counts 1, 2, 1, 0 and the result is the index after the last `>`. A
  // `;` or `{` ends the scan, so a `<` that is never closed does not swallow the code after it.
  int depth = 0;
  for (; i < tokens.size(); ++i) {
    const auto& t = tokens[i].text;
    if (t == "<" || t == "(") ++depth;
    else if (t == ">" || t == ")") --depth;
    else if (t == ";" || t == "{") return i;
    if (depth == 0) return i + 1;
  }
  return i;
}

// True when the statement holding token `i` begins with "typedef".
bool inTypedef(const std::vector<Token>& tokens, std::size_t i) {
  // The condition reads `i` before lowering it, so the walk starts at the token before `i` and
  // ends after token 0 without the unsigned index causing trouble.
  while (i-- > 0) {
    const auto& t = tokens[i].text;
    if (t == ";" || t == "{" || t == "}") return false;
    if (t == "typedef") return true;
  }
  return false;
}

// `using NAME = <qualifiers> type`: the alias name, when token `i` is such a type.
std::optional<std::string> usingAliasName(const std::vector<Token>& tokens, std::size_t i) {
  // Steps back to the first token of the type. In `using Units = std::unordered_map<...>`, `i` is
  // 5 and `j` drops to 3, so the three tokens before it are `using`, `Units` and `=`. The test `j
  // >= 3` below keeps those look-backs inside the vector.
  std::size_t j = i;
  while (j > 0 && (tokens[j - 1].text == "::" || tokens[j - 1].text == "std" || tokens[j - 1].text == "typename" ||
                   tokens[j - 1].text == "const"))
    --j;
  if (j >= 3 && tokens[j - 1].text == "=" && isIdentifier(tokens[j - 2]) && tokens[j - 3].text == "using")
    return tokens[j - 2].text;
  return std::nullopt;
}

// Serves both as the harvest of one file and as the merged set that checkSources hands to a
// FileChecker.
struct UnorderedDeclarations {
  std::set<std::string> types;  // the library's names and aliases of them
  std::set<std::string> names;  // variables, members, parameters and functions of those types
};

// Finds each known container type and records the identifier declared after it. `found.types` must
// be filled beforehand and grows during the pass, so an alias counts at once for the tokens that
// follow it; uses that come earlier depend on the second round in checkSources.
void collectUnordered(const std::vector<Token>& tokens, UnorderedDeclarations& found) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!isIdentifier(tokens[i]) || !found.types.count(tokens[i].text)) continue;
    // After "." or "->" the word is a member that merely shares the type's name.
    if (i > 0 && (tokens[i - 1].text == "." || tokens[i - 1].text == "->")) continue;
    // The alias name joins the types, not the names: variables declared with it are picked up when
    // the pass reaches them.
    if (auto alias = usingAliasName(tokens, i)) {
      found.types.insert(*alias);
      continue;
    }
    // An alias usually has no argument list, and then this is simply `i + 1`.
    std::size_t j = skipTemplateArguments(tokens, i + 1);
    while (j < tokens.size() && (tokens[j].text == "const" || tokens[j].text == "&" || tokens[j].text == "*" ||
                                 tokens[j].text == "volatile"))
      ++j;
    // `unordered_map<int, int>::iterator it` stops here, since `::` follows the arguments where a
    // declared name would be.
    if (j + 1 >= tokens.size() || !isIdentifier(tokens[j])) continue;
    // Tokens that may follow a declared name. "(" admits functions that return a container, ","
    // and ")" admit parameters, and ":" admits the variable of a range-for. So
    // `std::unordered_map<int, Unit>& units() const` records `units`.
    static const std::set<std::string_view> after = {";", "=", "{", "(", ",", ")", "[", ":"};
    if (!after.count(tokens[j + 1].text)) continue;
    (inTypedef(tokens, i) ? found.types : found.names).insert(tokens[j].text);
  }
}

// --- the checker -------------------------------------------------------------------

struct Parsed {
  // Points into the vector passed to checkSources and is not owned.
  const SourceFile* file;
  Layer layer;
  SourceText text;
  // Filled by collectUnordered after all files are parsed. Its names also reach the files that
  // include this one.
  UnorderedDeclarations own;
};

// `rules` stays empty when the text after the tag is not a complete `allow(...)`. applyMarkers
// fills `used` and compares it with `rules` to find the needless ones.
struct Marker {
  int line;
  std::vector<std::string> rules;
  bool hasReason = false;
  std::set<std::string> used;
};

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

constexpr std::string_view kMarker = "source-check:";

// Takes at most one marker per line, the first in that line's comments. A tag with unreadable text
// after it still yields a Marker, so that applyMarkers can report it as malformed rather than pass
// over it.
std::vector<Marker> findMarkers(const SourceText& text) {
  std::vector<Marker> markers;
  for (std::size_t n = 1; n <= text.lineStarts.size(); ++n) {
    const std::string_view comment = text.commentsOn(static_cast<int>(n));
    const std::size_t at = comment.find(kMarker);
    if (at == std::string_view::npos) continue;
    Marker marker{static_cast<int>(n), {}, false, {}};
    std::string_view rest = comment.substr(at + kMarker.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t close = rest.find(')');
    if (rest.substr(0, 6) == "allow(" && close != std::string_view::npos) {
      // "allow(" holds no ")", so `close` is at least 6 and the length cannot wrap.
      std::string_view list = rest.substr(6, close - 6);
      while (!list.empty()) {
        // The last entry has no comma, and min() then makes it reach to the end of the list. For
        // `clock, random-source` the first comma is at 5, giving `clock`; the rest, `
        // random-source`, loses its blank in trim().
        const std::size_t comma = std::min(list.find(','), list.size());
        if (auto rule = trim(list.substr(0, comma)); !rule.empty()) marker.rules.push_back(rule);
        // The second min() keeps the cut within the list when no comma is left, which empties it
        // and ends the loop.
        list.remove_prefix(std::min(comma + 1, list.size()));
      }
      std::string reason = trim(rest.substr(close + 1));
      if (reason.substr(0, 2) == "*/") reason.clear();
      marker.hasReason = std::any_of(reason.begin(), reason.end(), [](char c) { return std::isalpha(c); });
    }
    markers.push_back(std::move(marker));
  }
  return markers;
}

// An object serves for one run(): findings_ is never cleared, and applyMarkers moves entries out
// of it.
class FileChecker {
 public:
  FileChecker(const Parsed& parsed, UnorderedDeclarations unordered)
      : parsed_(parsed), tokens_(parsed.text.tokens), unordered_(std::move(unordered)) {}

  std::vector<Finding> run() {
    checkIncludes();
    if (parsed_.layer == Layer::Sim) {
      checkNames();
      checkRangeFor();
      checkBegin();
    }
    // Done for base and data files too, so a marker there that allows a sim-only rule is reported
    // as needless.
    return applyMarkers();
  }

 private:
  void add(int line, std::string_view rule, std::string message) {
    findings_.push_back({parsed_.file->path, line, std::string(rule), std::move(message)});
  }

  void checkIncludes() {
    for (const auto& include : parsed_.text.includes) {
      const std::string_view header = include.header;
      // Without a slash, find() gives npos and `top` is the whole header: `<vector>` matches no
      // folder and is skipped. A quoted header goes on to the layer test whatever its folder.
      const std::string_view top = header.substr(0, header.find('/'));
      const bool projectHeader = include.quoted || top == "base" || top == "data" || top == "sim" || top == "engine";
      if (!projectHeader) continue;
      if (auto why = includeProblem(header))
        add(include.line, "layer-include", "includes \"" + include.header + "\": " + *why);
    }
  }

  // Judges the header by its spelling and resolves no paths. A quoted "x.h" that sits next to the
  // including file therefore counts as a problem in each of the three layers.
  std::optional<std::string> includeProblem(std::string_view header) const {
    // substr() shortens the count to what the header has, so a header shorter than the folder
    // compares unequal.
    auto under = [&](std::string_view folder) { return header.substr(0, folder.size()) == folder; };
    switch (parsed_.layer) {
      case Layer::Base:
        if (under("base/")) return std::nullopt;
        return "the base layer includes only base/";
      case Layer::Data:
        if (under("base/") || under("data/")) return std::nullopt;
        return "the data layer includes only base/ and data/";
      case Layer::Sim:
        // The two narrower data/ folders must be tested before the general data/ test below, which
        // would let them through.
        if (under("data/vfs/"))
          return "the simulation never reads the resource file system; it takes its content as explicit objects";
        if (under("data/content/"))
          return "the simulation never reaches the Engine facade; a match takes its rules, art, map and theater "
                 "as explicit objects";
        if (under("base/") || under("data/") || under("sim/")) return std::nullopt;
        return "the simulation includes only base/, data/ and sim/";
      case Layer::None:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // The qualifier written before token `i` ("std::chrono::"), and whether it
  // names the standard library or the global namespace.
  struct Qualifier {
    // Used for the message only; each part is followed by `::`.
    std::string text;
    bool member = false;    // after "." or "->"
    bool standard = false;  // std::..., ::name, or a std sub-namespace
    bool other = false;     // some other namespace or class (det::sin)
  };
  // Sets at most one of the three flags; a bare name leaves them all false and `text` empty.
  Qualifier qualifierOf(std::size_t i) const {
    Qualifier q;
    if (i == 0) return q;
    if (tokens_[i - 1].text == "." || tokens_[i - 1].text == "->") {
      q.member = true;
      return q;
    }
    // Collects the parts from right to left and then reverses them: for
    // `std::chrono::steady_clock` it gathers `chrono`, then `std`, and the text becomes
    // `std::chrono::`.
    std::size_t j = i;
    std::vector<std::string> parts;
    while (j >= 1 && tokens_[j - 1].text == "::") {
      // A keyword in front of `::` is not a qualifier. `return ::time(0)` must give one empty
      // part, not a namespace called `return`.
      if (j >= 2 && isIdentifier(tokens_[j - 2]) && !kExpressionKeywords.count(tokens_[j - 2].text)) {
        parts.push_back(tokens_[j - 2].text);
        j -= 2;
      } else {
        parts.emplace_back();  // "::name": the global namespace
        break;
      }
    }
    if (parts.empty()) return q;
    std::reverse(parts.begin(), parts.end());
    for (const auto& p : parts) q.text += p + "::";
    const auto& first = parts.front();
    const auto& last = parts.back();
    // Looking at the last part as well lets `chrono::steady_clock`, written without `std::`, count
    // as standard. `det::sin` matches none of these and becomes `other`.
    q.standard = first.empty() || first == "std" || last == "chrono" || last == "ranges";
    q.other = !q.standard;
    return q;
  }

  void checkNames() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (!isIdentifier(tokens_[i])) continue;
      const auto forbidden = forbiddenName(tokens_[i].text);
      if (!forbidden) continue;
      const Qualifier q = qualifierOf(i);
      // `timer.time()` and `det::sqrt(x)` end here: a member or a name from another namespace is
      // not the library's function.
      if (q.member || q.other) continue;
      // The call test applies to bare names only. With a standard qualifier a mention is enough,
      // so passing `std::rand` as a function pointer is reported too.
      if (!q.standard && forbidden->match == Match::Call && !isUnqualifiedCall(i)) continue;
      add(tokens_[i].line, forbidden->rule, "`" + q.text + tokens_[i].text + "`: " + std::string(forbidden->why));
    }
  }

  // `name(` where `name` is not being declared: a declaration has a type (an
  // identifier other than an expression keyword) right before the name.
  bool isUnqualifiedCall(std::size_t i) const {
    if (!is(tokens_, i + 1, "(")) return false;
    if (i == 0) return true;
    const Token& before = tokens_[i - 1];
    // `x = pow(y, 2)` has punctuation before the name and `return pow(y, 2)` a listed keyword, so
    // both are calls. In `double pow(` the identifier `double` makes it a declaration.
    return !isIdentifier(before) || kExpressionKeywords.count(before.text);
  }

  bool isUnordered(std::string_view name) const { return unordered_.names.count(std::string(name)) != 0; }

  // `for (declaration : range)`: the range's final name (trailing calls
  // dropped: `units()` names `units`) or a container type spelled inline.
  void checkRangeFor() {
    for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
      if (tokens_[i].text != "for" || tokens_[i + 1].text != "(") continue;
      std::size_t close = i + 1;
      // The depth is 1 directly inside the loop's parentheses. Only `;`, `?` and `:` at that level
      // matter, so those in a nested call or lambda body are ignored. `::` is a token of its own
      // and is not mistaken for the colon.
      int depth = 0;
      // 0 can stand for "no colon" because a real one comes after `for` and "(".
      std::size_t colon = 0, lastSemicolon = i + 1;
      bool ternary = false;
      for (; close < tokens_.size(); ++close) {
        const auto& t = tokens_[close].text;
        if (t == "(" || t == "[" || t == "{") ++depth;
        else if (t == ")" || t == "]" || t == "}") {
          if (--depth == 0) break;
        } else if (depth == 1 && t == ";") {
          // Forgetting an earlier colon here makes `for (init; auto& u : units)` work with the
          // colon after the init statement.
          lastSemicolon = close;
          colon = 0;
        } else if (depth == 1 && t == "?") {
          ternary = true;
        } else if (depth == 1 && t == ":" && colon == 0) {
          colon = close;
        }
      }
      // A loop with `?` at the top level is passed over, since its colon may belong to the
      // conditional expression. The last test covers a header whose closing parenthesis never
      // came.
      if (colon == 0 || ternary || colon < lastSemicolon || close >= tokens_.size()) continue;
      if (auto name = unorderedRange(colon + 1, close))
        add(tokens_[i].line, "unordered-iteration",
            "range-for over unordered container `" + *name + "`: " + std::string(kUnorderedWhy));
    }
  }

  // Searches the tokens from `begin` up to but not including `end`. A container type anywhere
  // among them decides at once; otherwise the range is judged by its final name.
  std::optional<std::string> unorderedRange(std::size_t begin, std::size_t end) const {
    for (std::size_t k = begin; k < end; ++k)
      if (unordered_.types.count(tokens_[k].text)) return tokens_[k].text;
    std::size_t last = end;
    // For `world.units()` the scan meets ")" first, walks back to its "(", and then stops on
    // `units`. A range that ends in another token, such as `]`, gives no name.
    while (last > begin) {
      --last;
      if (tokens_[last].text == ")") {  // drop a trailing call's arguments
        int depth = 0;
        for (;; --last) {
          if (tokens_[last].text == ")") ++depth;
          else if (tokens_[last].text == "(" && --depth == 0) break;
          // The range holds no "(" for this ")". Stopping here also keeps `last` from running
          // below `begin`.
          if (last == begin) return std::nullopt;
        }
        continue;
      }
      if (isIdentifier(tokens_[last])) break;
      return std::nullopt;
    }
    // The kind is tested again because the loop can also end without a name: `(units)` leaves
    // `last` on its "(", and an empty range leaves it at `end`.
    if (last < end && isIdentifier(tokens_[last]) && isUnordered(tokens_[last].text)) return tokens_[last].text;
    return std::nullopt;
  }

  // `name.begin()`, `name->cbegin()`, `std::begin(name)`.
  void checkBegin() {
    for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
      const auto& t = tokens_[i].text;
      // `end` is not looked for: `units.find(k) != units.end()` is a lookup and walks nothing.
      if (t != "begin" && t != "cbegin") continue;
      if (!is(tokens_, i + 1, "(")) continue;
      std::optional<std::string> name;
      // The member form takes the token before the dot or arrow. The free form wants exactly one
      // token between the parentheses, and its test of `i + 3` comes first so that reading `i + 2`
      // stays in range.
      if (i >= 2 && (tokens_[i - 1].text == "." || tokens_[i - 1].text == "->") && isUnordered(tokens_[i - 2].text))
        name = tokens_[i - 2].text;
      else if (i >= 1 && tokens_[i - 1].text == "::" && is(tokens_, i + 3, ")") && isUnordered(tokens_[i + 2].text))
        name = tokens_[i + 2].text;
      if (name)
        add(tokens_[i].line, "unordered-iteration",
            "`" + *name + "." + t + "()` iterates an unordered container: " + std::string(kUnorderedWhy));
    }
  }

  // Two passes: the first drops findings that a marker on the same line allows and notes which
  // rules were used, the second reports faulty or needless markers. The second relies on `used`
  // being complete.
  std::vector<Finding> applyMarkers() {
    auto markers = findMarkers(parsed_.text);
    std::vector<Finding> kept;
    for (auto& finding : findings_) {
      bool silenced = false;
      for (auto& marker : markers) {
        // A marker without a reason silences nothing, so both the finding and the complaint about
        // the marker appear.
        if (marker.line != finding.line || !marker.hasReason) continue;
        if (std::find(marker.rules.begin(), marker.rules.end(), finding.rule) == marker.rules.end()) continue;
        marker.used.insert(finding.rule);
        silenced = true;
      }
      if (!silenced) kept.push_back(std::move(finding));
    }
    for (const auto& marker : markers) {
      // Goes straight into `kept`, after the filtering, so no marker can silence a report about
      // markers.
      auto report = [&](std::string message) {
        kept.push_back({parsed_.file->path, marker.line, "marker", std::move(message)});
      };
      // This test and the next one end with `continue`, so a marker that is malformed or lacks a
      // reason gives one report and not one more per rule.
      if (marker.rules.empty()) {
        report("malformed marker: write `source-check: allow(RULE) reason`");
        continue;
      }
      if (!marker.hasReason) {
        report("marker without a reason: say after allow(...) why this line is safe");
        continue;
      }
      // Rules are judged one by one. With `allow(clock, unstable-sort)` and a reason on a line
      // that only reads a clock, the clock finding is dropped and `unstable-sort` is reported as
      // needless.
      for (const auto& rule : marker.rules) {
        if (!kKnownRules.count(rule)) report("marker allows unknown rule `" + rule + "`");
        else if (!marker.used.count(rule)) report("marker allows `" + rule + "` but nothing on this line needs it");
      }
    }
    // Entries arrive grouped by check, with marker reports last. The stable sort brings them into
    // line order and keeps that grouping within a line.
    std::stable_sort(kept.begin(), kept.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return kept;
  }

  static constexpr std::string_view kUnorderedWhy =
      "its order depends on the hash and the library, so peers walk it differently; use OrderedMap "
      "(base/containers/ordered_map.h) or sort the keys first";

  // A reference, as is tokens_, so the Parsed object must outlive the checker.
  const Parsed& parsed_;
  const std::vector<Token>& tokens_;
  UnorderedDeclarations unordered_;
  std::vector<Finding> findings_;
};

}  // namespace

// The counts are the lengths of the prefixes, 14 and 13, and must change along with them. The
// final slash keeps a folder such as `frontend/simulator/` out of the sim layer.
Layer layerOf(std::string_view path) {
  if (path.substr(0, 14) == "frontend/base/") return Layer::Base;
  if (path.substr(0, 14) == "frontend/data/") return Layer::Data;
  if (path.substr(0, 13) == "frontend/sim/") return Layer::Sim;
  return Layer::None;
}

// The name must be longer than the extension, so a file called just `.h` is refused. Case matters:
// `.H` does not match.
bool isCheckedSourceName(std::string_view name) {
  for (std::string_view ext : {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inc", ".ipp"})
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  return false;
}

std::vector<Finding> checkSources(const std::vector<SourceFile>& files) {
  std::vector<Parsed> parsed;
  parsed.reserve(files.size());
  for (const auto& file : files) {
    const Layer layer = layerOf(file.path);
    // Files outside the layers are dropped before parsing, so their aliases and container names
    // are not collected either.
    if (layer == Layer::None) continue;
    parsed.push_back({&file, layer, readSourceText(file.text), {}});
  }

  // Aliases of the unordered containers count wherever they are declared;
  // container names only in the file that declares them and in the files
  // that include it.
  std::set<std::string> types = kUnorderedTypes;
  // `types` carries aliases from file to file. If a file that declares a `Units` variable comes
  // before the one that defines the alias, round 0 misses the variable and round 1 finds it.
  // Repeating is harmless because the results are sets.
  for (int round = 0; round < 2; ++round) {
    for (auto& p : parsed) {
      p.own.types = types;
      collectUnordered(p.text.tokens, p.own);
      types.insert(p.own.types.begin(), p.own.types.end());
    }
  }
  // Built only after `parsed` is complete, since growing the vector could move its elements and
  // leave these pointers dangling. Each path here starts with `frontend/`, as layerOf() let it
  // through, so cutting 9 characters turns `frontend/sim/x.h` into `sim/x.h`.
  std::map<std::string, const Parsed*> byInclude;  // "sim/x.h" -> its file
  for (const auto& p : parsed) byInclude.emplace(p.file->path.substr(std::string_view("frontend/").size()), &p);

  std::vector<Finding> findings;
  for (const auto& p : parsed) {
    UnorderedDeclarations known{types, {}};
    // Follows includes to any depth, so a name declared in a header that is included indirectly is
    // known too. `seen` admits each file once, which ends the walk even when headers include each
    // other.
    std::set<const Parsed*> seen{&p};
    std::vector<const Parsed*> pending{&p};
    while (!pending.empty()) {
      const Parsed* next = pending.back();
      pending.pop_back();
      known.names.insert(next->own.names.begin(), next->own.names.end());
      for (const auto& include : next->text.includes) {
        // Headers that are not among the given files, such as `<vector>`, are not found and add
        // nothing.
        auto it = byInclude.find(include.header);
        if (it != byInclude.end() && seen.insert(it->second).second) pending.push_back(it->second);
      }
    }
    auto found = FileChecker(p, std::move(known)).run();
    findings.insert(findings.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return findings;
}

std::string formatFinding(const Finding& finding) {
  return finding.path + ":" + std::to_string(finding.line) + ": " + finding.message;
}

}  // namespace kestrum::checks
