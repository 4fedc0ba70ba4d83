// The manifest's exact text form and its JSON records.
#include <gtest/gtest.h>

#include "host/gameres_store.h"

namespace kestrum::host {
namespace {

// Pins the manifest's JSON text byte for byte, then parses it back, so writing and reading are
// held to the same fields. The second size, 4294967296, is 2^32, one more than 32 bits can hold,
// so narrowing it in either direction would fail.
TEST(GameresManifest, TextIsIndentedByTwoSpacesInMemberOrderWithoutAFinalLineBreak) {
  GameResourceManifest manifest{"import-1734500000000000000", {{"ra2.mix", 12}, {"Sub/\xc3\xa9.ini", 4294967296ull}}};
  auto text = manifest_text(manifest);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text.value(),
            "{\n"
            "  \"generation\": \"import-1734500000000000000\",\n"
            "  \"files\": [\n"
            "    {\n"
            "      \"path\": \"ra2.mix\",\n"
            "      \"size\": 12\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"Sub/\xc3\xa9.ini\",\n"
            "      \"size\": 4294967296\n"
            "    }\n"
            "  ]\n"
            "}");
  const auto back = nlohmann::ordered_json::parse(text.value()).get<GameResourceManifest>();
  EXPECT_EQ(back.generation, manifest.generation);
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[1].path, "Sub/\xc3\xa9.ini");
  EXPECT_EQ(back.files[1].size, 4294967296ull);
}

// The byte 0xFF occurs in no UTF-8 sequence, so this path has no JSON string form; it must come
// back as an error result.
TEST(GameresManifest, APathThatIsNotUtf8CannotBeWritten) {
  auto text = manifest_text({"import-0", {{"bad\xff", 1}}});
  EXPECT_FALSE(text.ok());
}

}  // namespace
}  // namespace kestrum::host
