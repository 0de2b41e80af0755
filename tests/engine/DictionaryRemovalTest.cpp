#include "engine/DictionaryRemoval.h"
#include "foundation/OutlineModel.h"

#include <gtest/gtest.h>

namespace {

std::string removed(const std::string& dictionary, std::string_view word, int* count = nullptr)
{
    foundation::OutlineModel tree;
    tree.LoadFromBytes(dictionary);
    const int n = engine::RemoveWordFromDictionary(tree, word);
    if (count) *count = n;
    return tree.SaveToBytes();
}

TEST(RemoveWordFromDictionary, TheWordItsWeightsAndItsCategoryOnly)
{
    // A blank line before a category: the removal works on the outline, not on
    // line numbers of the file, so it shifts nothing.
    const std::string cat = "FINANCE\r\n\tTAX\r\n\tTAXES\r\n\tTAX (3)\r\n\tSTAX\r\n\r\n"
                            "TAX\r\n\tLEVY\r\n\tDUTY (2)\r\n"
                            "TAX REFORM\r\n\tFLAT_TAX\r\n\tREFORM\r\n"
                            "POLITICS\r\n\tTAX REFORM\r\n\t\tTAX\r\n\t\tVOTE\r\n";
    int count = 0;
    const std::string after = removed(cat, "TAX", &count);
    foundation::OutlineModel expected;
    expected.LoadFromBytes("FINANCE\r\n\tTAXES\r\n\tSTAX\r\n\r\n"
                           "TAX REFORM\r\n\tFLAT_TAX\r\n\tREFORM\r\n"
                           "POLITICS\r\n\tTAX REFORM\r\n\t\tVOTE\r\n");
    EXPECT_EQ(after, expected.SaveToBytes());
    EXPECT_EQ(count, 4); // TAX, TAX (3), the category TAX, TAX under POLITICS\TAX REFORM

    // TAXES goes alone; a word that is not there changes nothing.
    EXPECT_EQ(removed(cat, "TAXES").find("TAXES"), std::string::npos);
    foundation::OutlineModel same;
    same.LoadFromBytes(cat);
    EXPECT_EQ(removed(cat, "NOTHERE", &count), same.SaveToBytes());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(removed(cat, "", &count), same.SaveToBytes());
}

} // namespace
