#pragma once
// The generated game's rules and art as the object tests use them: the rules
// model and art collection built straight from the generator's texts (no
// file system needed), with a few keys set over them, and an object factory
// that is not bound to a map.
#include <memory>
#include <string>

#include "data/ini/ini_file.h"
#include "data/rules/rules.h"
#include "gamegen/writers/rules_writer.h"
#include "sim/game/boxed_var.h"
#include "sim/objects/object_art.h"
#include "sim/objects/object_factory.h"

namespace kestrum::test {

inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
  return text.replace(at, from.size(), to);
}

struct GeneratedObjects {
  // Keys the object tests rely on, set over the generated rules and art.
  static std::string rulesText() {
    std::string text = gamegen::generatedRulesIni(false);
    text = replaced(text, "Name=Synthetic rules\r\n", "Name=Synthetic rules\r\nTreeStrength=250\r\n");
    text = replaced(text, "Engineer=yes\r\n", "Engineer=yes\r\nFearless=yes\r\n");
    // A cow and a timid civilian for the idle actions.
    text = replaced(text, "2=KSAPPER\r\n", "2=KSAPPER\r\n3=COW\r\n4=KCIV\r\n");
    text += "[COW]\r\nStrength=100\r\nSpeed=2\r\n[KCIV]\r\nStrength=50\r\nFraidycat=yes\r\n";
    return text;
  }
  static std::string artText() {
    return gamegen::generatedArtIni() +
           "[KREFN]\r\nFoundation=Custom\r\nFoundation.X=3\r\nFoundation.Y=2\r\nFoundation.0=0,0\r\n"
           "Foundation.1=2,1\r\nFoundation.2=1,0\r\nFoundation.3=2,1\r\nFoundation.4=5,5\r\n"
           "Height=4\r\nAddOccupy1=0,-1\r\nAddOccupy2=1,-1\r\nAddOccupy3=\r\nAddOccupy4=9,9\r\n"
           "RemoveOccupy1=0,0\r\n"
           "[KTREE01]\r\nCanHideThings=yes\r\nHeight=3\r\nOccupyHeight=1\r\n";
  }

  std::unique_ptr<data::Rules> rules = std::make_unique<data::Rules>(data::IniFile::fromText(rulesText()));
  data::IniFile artIni = data::IniFile::fromText(artText());
  sim::ObjectArtCollection art{*rules, artIni};
  sim::BoxedVar<double> nextObjectId{1};
  sim::ObjectFactory factory{*rules, art, nextObjectId};
};

}  // namespace kestrum::test
