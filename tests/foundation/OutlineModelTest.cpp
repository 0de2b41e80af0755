/*
 * Tests OutlineModel, a tree of text nodes kept as an indented text file, and the TOutlineNodePlus
 * nodes it hands out. Items are numbered from 1 in preorder, while visible rows and the Lines view
 * count from 0; failures throw EOutlineError, whose kind errorOf extracts. Tests load bytes, edit,
 * then compare the tree as dump renders it or the saved bytes. checkAgainstRecount rebuilds every
 * index, count and row by walking the tree, and a long random edit run calls it after every step.
 */
#include "foundation/OutlineModel.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

using foundation::OutlineModel;
using Kind = EOutlineError::Kind;

namespace {

// "A{B,C},D": every node's text, its children in braces.
std::string dump(const TOutlineNodePlus& node)
{
    std::string out;
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (i) out += ',';
        const TOutlineNodePlus& child = *node.Child(i);
        out += child.Text();
        if (child.HasItems()) out += '{' + dump(child) + '}';
    }
    return out;
}

std::string dump(const OutlineModel& outline) { return dump(outline.RootNode()); }

// Returns the kind of the EOutlineError the action throws, or no value when it succeeds; other
// exceptions pass through.
std::optional<Kind> errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EOutlineError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// The tree "A{B,C{D}},E" built with AddChild.
void buildSample(OutlineModel& o)
{
    // AddChild takes the parent's item number, 0 for the top level, so the items are numbered A 1,
    // B 2, C 3, D 4, E 5.
    o.AddChild(0, "A");
    o.AddChild(1, "B");
    o.AddChild(1, "C");
    o.AddChild(3, "D");
    o.AddChild(0, "E");
}

} // namespace

TEST(OutlineLoad, FileBytesToTree)
{
    // One line per level from 1 to kMaxOutlineLevel, each indented one more than the last, so the
    // last node sits exactly at the limit.
    const std::string deep = [] {
        std::string s;
        for (int level = 0; level < foundation::kMaxOutlineLevel; ++level)
            s += std::string(static_cast<size_t>(level), '\t') + "n\r\n";
        return s;
    }();
    struct Case {
        std::string bytes;
        std::string tree;               // when the load succeeds
        std::optional<Kind> error = {}; // when it fails
        int line = 0;                   // line of the error
    };
    const Case cases[] = {
        {"A\r\n\tB\r\nC\r\n", "A{B},C"},
        {"A\n\tB\nC", "A{B},C"},
        {"A\r\tB\rC\r", "A{B},C"},
        {"A\r\n\tB\n\t\tC\rD", "A{B{C}},D"},
        {"", ""},
        {"\r\n", ""},            // one top-level node with an empty text
        {"A  \r\n", "A  "},      // trailing blanks kept
        {"A\r\n B\r\n", "A{B}"}, // a blank counts as an indent like a tab
        {"A\r\n  B\r\n", "", Kind::FileLoadError, 2},
        {"\tA\r\n\tB\r\n", "A,B"}, // one indent on the first line is a top-level node
        {"\tA\r\nB\r\n", "", Kind::FileLoadError, 2},
        {"\t\tA\r\n", "", Kind::FileLoadError, 1},
        {"A\r\n\t\tB\r\n", "", Kind::FileLoadError, 2},
        {"A\r\n\tB\r\n\t\tC\r\nD\r\n\t\t\tE\r\n", "", Kind::FileLoadError, 5},
        {"A\x1A"
         "B\r\nC\r\n",
         "A\x1A"
         "B,C"},                          // byte 26 inside the file is text
        {"A\r\nB\r\n\x1A", "A,B"},        // as the last byte it ends the file
        {"caf\xE9\r\n", "caf\u00E9"},     // cp1252
        {"caf\xC3\xA9\r\n", "caf\u00E9"}, // UTF-8
        {"\xEF\xBB\xBF"
         "A\r\n",
         "A"}, // byte-order mark
        {std::string(10000, 'x') + "\r\nB", std::string(10000, 'x') + ",B"},
        {deep + std::string(256, '\t') + "too deep\r\n", "", Kind::MaxDepthExceeded, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
        OutlineModel o;
        if (c.error) {
            try {
                o.LoadFromBytes(c.bytes);
                ADD_FAILURE() << "no error";
            } catch (const EOutlineError& e) {
                EXPECT_EQ(e.kind(), *c.error);
                EXPECT_EQ(e.line(), c.line);
            }
        } else {
            o.LoadFromBytes(c.bytes);
            // A single empty top-level node dumps as "", like an empty tree, so that case is
            // checked by count and text instead.
            if (c.bytes == "\r\n") {
                ASSERT_EQ(o.ItemCount(), 1);
                EXPECT_EQ(o.Items(1).Text(), "");
            } else {
                EXPECT_EQ(dump(o), c.tree);
            }
        }
    }
    // The depth limit itself loads.
    OutlineModel o;
    o.LoadFromBytes(deep);
    EXPECT_EQ(o.Items(o.ItemCount()).Level(), foundation::kMaxOutlineLevel);
}

TEST(OutlineLoad, AfterLoadOnlyTopLevelIsVisibleAndFirstSelected)
{
    OutlineModel o;
    o.LoadFromBytes("A\r\n\tB\r\nC\r\n");
    EXPECT_EQ(o.ItemCount(), 3);
    // Levels count from 1 at the top level.
    EXPECT_EQ(o.Items(2).Level(), 2);
    // Only A and C are rows, since every node loads collapsed.
    EXPECT_EQ(o.VisibleCount(), 2);
    EXPECT_EQ(&o.SelectedNode(), &o.Items(1));
    EXPECT_EQ(o.SelectedItem(), 1);
    EXPECT_FALSE(o.Items(1).Expanded());
}

TEST(OutlineLoad, FailedLoadLeavesTheTreeAsItWas)
{
    OutlineModel o;
    // The tree gets an expanded node and a selection on item 2, so the checks can tell whether a
    // failed load disturbed them.
    o.LoadFromBytes("X\n\tY\n");
    o.Items(1).Expand();
    o.SetSelectedItem(2);
    const auto format = o.TextFormat();
    // Both bad inputs fail only on their second line, after the first one has been read.
    for (const char* bad : {"A\r\n\t\tB\r\n", "\tA\r\nB"}) {
        EXPECT_EQ(errorOf([&] { o.LoadFromBytes(bad); }), Kind::FileLoadError);
        EXPECT_EQ(dump(o), "X{Y}");
        EXPECT_EQ(o.SelectedItem(), 2);
        EXPECT_EQ(o.VisibleCount(), 2);
        EXPECT_EQ(o.TextFormat(), format);
    }
}

TEST(OutlineSave, UnchangedFileComesBackByteForByte)
{
    // Line-end style, a missing last line end, the end mark, the byte-order mark, the encoding and
    // empty lines must all survive a load and save with no edit between them.
    const std::string cases[] = {
        "CAT\r\n\tHAPPY (1)\r\n\tSUB\r\n\t\tJOY (2)\r\nOTHER\r\n",
        "a\nb\n\tc\n",
        "a\rb\r",
        "a\r\n\tb",       // no final line end
        "a\r\nb\r\n\x1A", // end mark
        "\xEF\xBB\xBF"
        "caf\xC3\xA9\r\n",
        "caf\xE9\r\n\tna\xEFve\r\n", // cp1252
        "",
        "\r\n",
        "a\r\n\r\n\r\n",
        "A\x1A"
        "B\r\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        OutlineModel o;
        o.LoadFromBytes(bytes);
        EXPECT_EQ(o.SaveToBytes(), bytes);
    }
}

TEST(OutlineSave, WritesEveryItemWithTabsAndReloadsToTheSameTree)
{
    OutlineModel o;
    buildSample(o);
    // A tree built in memory is saved with CR LF and one tab per level below the top.
    EXPECT_EQ(o.SaveToBytes(), "A\r\n\tB\r\n\tC\r\n\t\tD\r\nE\r\n");

    const auto file = platform::folders::tempFolder() / "SAMPLE.CAT";
    o.SaveToFile(file);
    OutlineModel back;
    back.LoadFromFile(file);
    EXPECT_EQ(dump(back), dump(o));
    EXPECT_EQ(back.VisibleCount(), 2); // all collapsed
    std::filesystem::remove(file);

    // The file has been removed, so loading it throws OutlineFileError, as does saving into a
    // folder that does not exist.
    EXPECT_THROW(back.LoadFromFile(file), foundation::OutlineFileError);
    EXPECT_THROW(o.SaveToFile(file.parent_path() / "no such folder" / "X.CAT"), foundation::OutlineFileError);
}

TEST(OutlineSave, DictionaryFileLoadsEditsAndSavesBackUnchanged)
{
    const auto source = std::filesystem::path(LEXITRAK_TEST_DATA) / "outline" / "EMOTIONS.CAT";
    std::ifstream in(source, std::ios::binary);
    const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Stops the test when nothing was read from the data file.
    ASSERT_FALSE(original.empty());

    OutlineModel o;
    o.LoadFromFile(source);
    EXPECT_EQ(o.TextFormat().encoding, foundation::TextEncoding::Cp1252);
    EXPECT_EQ(o.Items(8).Text(), "CH\u00C2GRIN (1)");
    // FullPath joins the texts from the top level down, with a backslash unless told otherwise.
    EXPECT_EQ(o.Items(8).FullPath(), "EMOTIONS\\NEGATIVE\\CH\u00C2GRIN (1)");

    // Edits that cancel out: the file comes back byte for byte.
    o.FullExpand();
    // Each pair of edits below undoes itself; the item numbers refer to the file's preorder.
    const int added = o.AddChild(6, "ANGRY (1)");
    o.Delete(added);
    o.MoveItem(2, 6, foundation::oaInsert); // NEGATIVE before POSITIVE
    EXPECT_EQ(o.Items(5).Text(), "POSITIVE");
    o.MoveItem(2, 5, foundation::oaInsert); // and back
    o.Items(3).SetText("GLAD (1)");
    o.Items(3).SetText("HAPPY (1)");
    const auto copy = platform::folders::tempFolder() / "EMOTIONS.CAT";
    o.SaveToFile(copy);
    std::ifstream back(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>()), original);
    std::filesystem::remove(copy);
}

TEST(OutlineSave, FormatDetailsOfWriting)
{
    OutlineModel o;
    // Blank indents become tabs; texts that the format cannot hold are cleaned.
    o.LoadFromBytes("A\r\n B\r\n");
    EXPECT_EQ(o.SaveToBytes(), "A\r\n\tB\r\n");
    o.Items(2).SetText(" two\nlines");
    // The leading blank is dropped and the line break inside the text becomes a blank, so the
    // saved line reloads as one node.
    EXPECT_EQ(o.SaveToBytes(), "A\r\n\ttwo lines\r\n");

    // A cp1252 file stays cp1252 while it can; a text it cannot hold makes it UTF-8.
    o.LoadFromBytes("caf\xE9\r\n");
    o.AddChild(0, "na\u00EFve");
    EXPECT_EQ(o.SaveToBytes(), "caf\xE9\r\nna\xEFve\r\n");
    o.AddChild(0, "\u4E2D");
    // The whole file turns UTF-8, the two lines cp1252 could hold included.
    EXPECT_EQ(o.SaveToBytes(), "caf\xC3\xA9\r\nna\xC3\xAFve\r\n\xE4\xB8\xAD\r\n");

    // Without a final line end, an empty last line still gets one.
    o.LoadFromBytes("a\r\nb");
    o.AddChild(0, "");
    EXPECT_EQ(o.SaveToBytes(), "a\r\nb\r\n\r\n");
    OutlineModel back;
    back.LoadFromBytes(o.SaveToBytes());
    // Reloading gives a, b and the empty item: 3 items.
    EXPECT_EQ(back.ItemCount(), 3);
}

TEST(OutlineSave, FirstTextThatLooksLikeAByteOrderMarkReadsBackAsItself)
{
    // A first line beginning with U+FEFF, or cp1252 text beginning with the
    // three characters whose bytes are a UTF-8 byte-order mark.
    struct Case {
        const char* file;
        const char* first;
    } cases[] = {
        {"A\r\n\tB\r\n", "\uFEFFA"}, // UTF-8
        {"\xEF\xBB\xBF"
         "A\r\n\tB\r\n",
         "\uFEFFA"},                       // UTF-8 with its mark
        {"caf\xE9\r\n\tB\r\n", "\uFEFFA"}, // cp1252, which cannot hold U+FEFF
        {"caf\xE9\r\n\tB\r\n", "\u00EF\u00BB\u00BF"
                               "abc"}, // cp1252 bytes EF BB BF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        OutlineModel o;
        // Item 1 is given the text after the load, and after a save and reload it must read back
        // as itself, its leading character or bytes not taken for a mark.
        o.LoadFromBytes(c.file);
        o.Items(1).SetText(c.first);
        OutlineModel back;
        back.LoadFromBytes(o.SaveToBytes());
        EXPECT_EQ(dump(back), dump(o));
        EXPECT_EQ(back.Items(1).Text(), c.first);
    }
}

TEST(OutlineItems, OperationsAndTheirErrors)
{
    OutlineModel o;
    for (const char* t : {"A", "B", "C"}) o.AddChild(0, t);
    // Insert puts the new item before the given one and returns its number; Insert with 0 appends
    // at the top level, here as item 5.
    EXPECT_EQ(o.Insert(2, "X"), 2);
    EXPECT_EQ(dump(o), "A,X,B,C");
    EXPECT_EQ(o.Insert(0, "Z"), 5);
    // X1 becomes item 3 as X's first child, moving B and C down one.
    EXPECT_EQ(o.AddChild(2, "X1"), 3);
    EXPECT_EQ(o.Items(3).FullPath(), "X\\X1");

    // Item numbers of 0 or less give InvalidIndex and numbers past ItemCount give IndexNotFound;
    // AddChild and Insert accept 0 but not -1.
    EXPECT_EQ(errorOf([&] { o.Items(0); }), Kind::InvalidIndex);
    EXPECT_EQ(errorOf([&] { o.Items(o.ItemCount() + 1); }), Kind::IndexNotFound);
    EXPECT_EQ(errorOf([&] { o.AddChild(-1, "n"); }), Kind::InvalidIndex);
    EXPECT_EQ(errorOf([&] { o.AddChild(99, "n"); }), Kind::IndexNotFound);
    EXPECT_EQ(errorOf([&] { o.Insert(-1, "n"); }), Kind::InvalidIndex);
    EXPECT_EQ(errorOf([&] { o.Insert(99, "n"); }), Kind::IndexNotFound);
    EXPECT_EQ(errorOf([&] { o.Delete(0); }), Kind::InvalidIndex);
    EXPECT_EQ(errorOf([&] { o.Delete(99); }), Kind::IndexNotFound);
    // X1's parent X is collapsed, so X1 cannot be expanded.
    EXPECT_EQ(errorOf([&] { o.Items(3).Expand(); }), Kind::ParentMustBeExpanded);
    EXPECT_EQ(dump(o), "A,X{X1},B,C,Z"); // failures added nothing

    // Deleting X takes its child X1 with it.
    o.Delete(2);
    EXPECT_EQ(dump(o), "A,B,C,Z");

    OutlineModel empty;
    // SetSelectedItem(0) fails on an empty outline and -1 fails on any; on a filled one, 0 selects
    // item 1.
    EXPECT_EQ(errorOf([&] { empty.SetSelectedItem(0); }), Kind::InvalidSelection);
    EXPECT_EQ(errorOf([&] { o.SetSelectedItem(-1); }), Kind::InvalidSelection);
    o.SetSelectedItem(0);
    EXPECT_EQ(o.SelectedItem(), 1);
}

TEST(OutlineItems, DepthLimit)
{
    OutlineModel o;
    int index = 0;
    // Each new node is a child of the one before, so the last sits at level kMaxOutlineLevel and
    // its number equals that level.
    for (int level = 1; level <= foundation::kMaxOutlineLevel; ++level) index = o.AddChild(index, "n");
    EXPECT_EQ(o.Items(index).Level(), foundation::kMaxOutlineLevel);
    EXPECT_EQ(errorOf([&] { o.AddChild(index, "deeper"); }), Kind::MaxDepthExceeded);
    EXPECT_EQ(o.ItemCount(), foundation::kMaxOutlineLevel);
    // The sibling goes in before the deepest node and takes that node's number.
    EXPECT_EQ(o.Insert(index, "sibling"), index); // a sibling is no deeper
}

TEST(OutlineItems, FullPathUsesTheSeparator)
{
    OutlineModel o;
    buildSample(o);
    EXPECT_EQ(o.Items(4).FullPath(), "A\\C\\D");
    EXPECT_EQ(o.RootNode().FullPath(), "");
    o.SetItemSeparator("/");
    EXPECT_EQ(o.Items(4).FullPath(), "A/C/D");
}

TEST(OutlineItems, ExpandAndCollapseEvents)
{
    OutlineModel o;
    buildSample(o);
    std::vector<std::string> events;
    // OnExpand records whether the node already shows as open when the event fires; OnCollapse
    // records how many rows are visible then.
    o.OnExpand = [&](int i) {
        events.push_back("expand " + std::to_string(i) + (o.Items(i).Expanded() ? " open" : " shut"));
    };
    o.OnCollapse = [&](int i) {
        events.push_back("collapse " + std::to_string(i) + " rows " + std::to_string(o.VisibleCount()));
    };
    // FullExpand opens only A and C, the nodes with children; the events show each still shut
    // inside OnExpand, and OnCollapse for A already sees 2 rows.
    o.FullExpand();
    EXPECT_EQ(o.VisibleCount(), 5);
    o.Items(1).Collapse();
    EXPECT_FALSE(o.Items(3).Expanded()); // descendants collapse too
    EXPECT_EQ(events, (std::vector<std::string>{"expand 1 shut", "expand 3 shut", "collapse 1 rows 2"}));
}

TEST(OutlineItems, LinesView)
{
    OutlineModel o;
    // Lines presents the outline as indented text lines, numbered from 0.
    auto& lines = o.Lines();
    // A first line two levels deep is refused.
    EXPECT_EQ(errorOf([&] { lines.Add("\t\tX"); }), Kind::FileLoadError);
    EXPECT_EQ(lines.Add("A"), 0);
    EXPECT_EQ(lines.Add("\t\tB"), 1); // two deeper than a top-level last item: its child
    EXPECT_EQ(lines.Add("\t\tC"), 2); // as many as the last item's level: its child
    EXPECT_EQ(lines.Add("D"), 3);
    EXPECT_EQ(dump(o), "A{B{C}},D");
    EXPECT_EQ(lines.Get(2), "\t\tC");
    lines.Insert(3, "\tE");
    EXPECT_EQ(lines.Get(3), "\tE"); // the text as it stands, at the top level
    lines.Delete(0);
    EXPECT_EQ(lines.Count(), 2);
    int data = 7;
    // SetObjects attaches a pointer to a line, read back with Objects.
    lines.SetObjects(0, &data);
    EXPECT_EQ(lines.Objects(0), &data);
    // Assign replaces every line and so the whole tree.
    lines.Assign({"X", "\tY", "Z"});
    EXPECT_EQ(dump(o), "X{Y},Z");
    EXPECT_EQ(lines.ToVector(), (std::vector<std::string>{"X", "\tY", "Z"}));
}

TEST(OutlineItems, UpdateBracket)
{
    OutlineModel o;
    // BeginUpdate nests: items added inside the bracket return -1, and one EndUpdate of two leaves
    // the outline still updating.
    o.BeginUpdate();
    o.BeginUpdate();
    EXPECT_EQ(o.AddChild(0, "A"), -1);
    EXPECT_EQ(o.AddChild(1, "B"), -1);
    o.EndUpdate();
    EXPECT_TRUE(o.Updating());
    o.SetSelectedItem(2); // ignored
    // Only the outer EndUpdate ends the bracket; after it the items carry their numbers and the
    // selection stays on item 1.
    o.EndUpdate();
    EXPECT_FALSE(o.Updating());
    EXPECT_EQ(o.ItemCount(), 2);
    EXPECT_EQ(o.Items(2).Index(), 2);
    EXPECT_EQ(o.SelectedItem(), 1);
}

TEST(OutlineItems, DeleteMovesSelectionAndCurrentRow)
{
    OutlineModel o;
    buildSample(o);
    o.FullExpand();
    o.SetSelectedItem(4); // D, the only child of C
    o.Delete(4);
    EXPECT_FALSE(o.Items(3).Expanded()); // C lost its last child
    EXPECT_EQ(o.CurrentRow(), 2);        // the row of C
    EXPECT_EQ(o.SelectedItem(), 3);
    o.SetSelectedItem(4); // E, the last item
    o.Delete(4);
    EXPECT_EQ(o.SelectedItem(), 1); // the row went to the new last child, A
}

// Every index, count and row the outline reports equals a plain recount.
void checkAgainstRecount(OutlineModel& o)
{
    std::vector<const TOutlineNodePlus*> preorder, visible;
    // Recursive lambda that takes itself as self; it returns the rows a node's subtree would show
    // if the node were open, checking each child's parent, position, descendant count and open-row
    // count on the way.
    const auto walk = [&](auto& self, const TOutlineNodePlus& node, bool shown) -> int {
        int rows = 0;
        for (int i = 0; i < node.ChildCount(); ++i) {
            const TOutlineNodePlus* child = node.Child(i);
            EXPECT_EQ(child->Parent(), &node);
            EXPECT_EQ(child->Position(), i);
            preorder.push_back(child);
            if (shown) visible.push_back(child);
            const size_t before = preorder.size();
            const int childRows = self(self, *child, shown && child->Expanded());
            EXPECT_EQ(child->DescendantCount(), static_cast<int>(preorder.size() - before));
            EXPECT_EQ(child->ExpandedCount(), child->Expanded() ? childRows : 0);
            // An open child needs an open parent; the root has to report itself open for top-level
            // children.
            EXPECT_TRUE(!child->Expanded() || node.Expanded());
            rows += 1 + (child->Expanded() ? childRows : 0);
        }
        return rows;
    };
    // The root is walked as shown, so top-level items are always rows.
    walk(walk, o.RootNode(), true);
    ASSERT_EQ(o.ItemCount(), static_cast<int>(preorder.size()));
    ASSERT_EQ(o.VisibleCount(), static_cast<int>(visible.size()));
    for (size_t i = 0; i < preorder.size(); ++i) {
        ASSERT_EQ(preorder[i]->Index(), static_cast<int>(i + 1));
        ASSERT_EQ(&o.Items(static_cast<int>(i + 1)), preorder[i]);
    }
    for (size_t r = 0; r < visible.size(); ++r) {
        ASSERT_EQ(&o.NodeAtRow(static_cast<int>(r)), visible[r]);
        ASSERT_EQ(o.RowOfNode(*visible[r]), static_cast<int>(r));
    }
    // The current row lies within the rows; the selection is 0 only for an empty tree and
    // otherwise sits under an open parent, so it is a visible row.
    ASSERT_LT(o.CurrentRow(), o.RowCount());
    const int selected = o.SelectedItem();
    ASSERT_EQ(selected == 0, preorder.empty());
    ASSERT_TRUE(selected == 0 || o.Items(selected).Parent()->Expanded());
}

TEST(OutlineBookkeeping, RandomEditsMatchARecount)
{
    // A fixed seed, so a failing step number repeats on every run.
    std::mt19937 random(4711);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    OutlineModel o;
    for (int step = 0; step < 3000; ++step) {
        const int count = o.ItemCount();
        // item is a valid item number, or 0 when the tree is empty.
        const int item = count ? 1 + pick(count) : 0;
        try {
            // Twelve branches: adding a child is three times as likely as deleting, and the last
            // branch saves and reloads in one of 20 draws.
            switch (pick(12)) {
            case 0:
            case 1:
            case 2: o.AddChild(count ? pick(count + 1) : 0, "n" + std::to_string(step)); break;
            case 3:
            case 4: o.Insert(item, "i" + std::to_string(step)); break;
            case 5:
                if (count) o.Delete(item);
                break;
            case 6:
                if (count) o.MoveItem(pick(count + 1), item, pick(3));
                break;
            case 7:
                if (count) o.Items(item).SetExpanded(!o.Items(item).Expanded());
                break;
            case 8:
                if (count) o.SetSelectedItem(item);
                break;
            case 9:
                if (pick(8) == 0) {
                    pick(2) ? o.FullExpand() : o.FullCollapse();
                } else if (count) o.Items(item).FullExpand();
                break;
            // Add with 0 to 2 tabs can be refused as too deep, which the catch allows as
            // FileLoadError.
            case 10: o.Lines().Add(std::string(static_cast<size_t>(pick(3)), '\t') + "l"); break;
            case 11:
                if (pick(20) == 0) {
                    const std::string bytes = o.SaveToBytes();
                    o.LoadFromBytes(bytes);
                } else o.SetCurrentRow(pick(o.RowCount()));
                break;
            }
        } catch (const EOutlineError& e) {
            // Expanding under a collapsed parent, a bad destination, and the
            // like: refused without a change.
            EXPECT_TRUE(e.kind() == Kind::ParentMustBeExpanded || e.kind() == Kind::InvalidIndex ||
                        e.kind() == Kind::FileLoadError)
                << e.what();
        }
        // A failing recount stops the run at the first bad step and reports its number.
        ASSERT_NO_FATAL_FAILURE(checkAgainstRecount(o)) << "step " << step;
    }
}

TEST(OutlineChecks, SaveCheckedLeavesOutUncheckedEntriesWithTheirSubtrees)
{
    struct Case {
        std::string file;
        std::vector<int> unchecked; // item indexes
        std::string saved;
    };
    // An entry is a line whose text contains " ("; unchecked entries are left out with their whole
    // subtrees, while a category stays even when unchecked.
    const Case cases[] = {
        {"CAT\r\n\tA (1)\r\n\tB (2)\r\n", {3}, "CAT\r\n\tA (1)\r\n"},
        {"CAT\r\n\tA (1)\r\n", {1}, "CAT\r\n\tA (1)\r\n"},   // categories stay
        {"X (1)\r\n\tY (1)\r\nZ (1)\r\n", {1}, "Z (1)\r\n"}, // the child goes with its entry
        {"C\r\n\tX (1)\r\n\t\tY (1)\r\n\tW (1)\r\n", {2}, "C\r\n\tW (1)\r\n"},
        {"FOO(BAR)\r\n\tA (1)\r\n", {1}, "FOO(BAR)\r\n\tA (1)\r\n"}, // no " (": a category
        {"C\r\n\tA (1)\r\n\tB (1)\r\n", {2, 3}, "C\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OutlineModel o;
        o.LoadFromBytes(c.file);
        for (int i : c.unchecked) o.SetNodeChecked(o.Items(i), false);
        const std::string saved = o.SaveCheckedToBytes();
        EXPECT_EQ(saved, c.saved);
        OutlineModel back;
        // What SaveCheckedToBytes writes must still load.
        EXPECT_NO_THROW(back.LoadFromBytes(saved));
        EXPECT_EQ(o.SaveToBytes(), c.file); // a plain save writes every line again
    }
}

TEST(OutlineChecks, CheckChildrenAndDefaultChecked)
{
    OutlineModel o;
    buildSample(o);
    // New nodes start checked.
    EXPECT_TRUE(o.Items(4).Checked());
    o.SetNodeChecked(o.Items(1), false);
    EXPECT_TRUE(o.Items(2).Checked()); // CheckChildren off: only the node
    o.SetCheckChildren(true);
    o.SetNodeChecked(o.Items(1), false);
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(o.Items(i).Checked()) << i;
    EXPECT_TRUE(o.Items(5).Checked());

    std::vector<int> toggled;
    o.OnChecked = [&](int i) { toggled.push_back(i); };
    // With CheckChildren on, toggling C checks C and its child D again, and OnChecked fires once,
    // for C only.
    o.ToggleChecked(3);
    EXPECT_TRUE(o.Items(4).Checked());
    EXPECT_EQ(toggled, std::vector<int>{3});

    // DefaultChecked is a namespace-wide start state for loaded and added nodes; it is set back to
    // true before the checks so a failing check cannot leave it off.
    foundation::DefaultChecked = false;
    o.LoadFromBytes("A\r\n\tB\r\n");
    o.AddChild(0, "C");
    foundation::DefaultChecked = true;
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(o.Items(i).Checked()) << i;
}

TEST(OutlineMove, MoveItemTable)
{
    struct Case {
        std::string file;
        int destination, source, mode;
        std::string tree;
    };
    // MoveItem(destination, source, mode): oaAddChild makes the source the last child of the
    // destination, 0 meaning the top level; oaInsert puts it before the destination; oaAdd puts it
    // last among the destination's siblings. A move onto the source itself or into its own subtree
    // leaves the tree as it was.
    const Case cases[] = {
        {"A\nB\n", 2, 1, foundation::oaAddChild, "B{A}"},
        {"A\n\tB\n", 2, 1, foundation::oaAddChild, "A{B}"}, // not under its own descendant
        {"A\nB\nC\n", 1, 3, foundation::oaInsert, "C,A,B"},
        {"A\nB\nC\n", 3, 1, foundation::oaInsert, "B,A,C"},
        {"A\n\tA1\nB\n", 3, 2, foundation::oaAdd, "A,B,A1"},
        {"A\n\tA1\nB\n", 0, 3, foundation::oaAddChild, "A{A1},B"},
        {"A\n\tA1\nB\n", 0, 2, foundation::oaAddChild, "A,B,A1"},
        {"A\n\tA1\n\tA2\nB\n", 2, 1, foundation::oaAdd, "A{A1,A2},B"}, // an ancestor of the destination
        {"A\n\tA1\n\tA2\nB\n", 3, 2, foundation::oaAdd, "A{A2,A1},B"},
        {"A\n\tA1\nB\n", 1, 2, foundation::oaAddChild, "A{A1},B"}, // the only child to the end of its parent
        {"A\nB\n", 1, 1, foundation::oaAddChild, "A,B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.destination) + "," + std::to_string(c.source));
        OutlineModel o;
        o.LoadFromBytes(c.file);
        o.MoveItem(c.destination, c.source, c.mode);
        EXPECT_EQ(dump(o), c.tree);
        checkAgainstRecount(o);
    }
}

TEST(OutlineMove, ErrorsAndWhatAMovedNodeKeeps)
{
    OutlineModel o;
    o.LoadFromBytes("A\n\tA1\n\t\tA11\nB\n");
    // Destination 0 is refused for oaAdd with InvalidIndex; source 9 does not exist.
    EXPECT_EQ(errorOf([&] { o.MoveItem(0, 2, foundation::oaAdd); }), Kind::InvalidIndex);
    EXPECT_EQ(errorOf([&] { o.MoveItem(1, 9, foundation::oaAdd); }), Kind::IndexNotFound);

    int data = 1;
    o.Items(2).SetData(&data);
    o.SetNodeChecked(o.Items(2), false);
    o.FullExpand();
    // B has no children, so it stays collapsed after FullExpand; A1 moves under it together with
    // A11.
    o.MoveItem(4, 2, foundation::oaAddChild); // under the collapsed B
    EXPECT_EQ(dump(o), "A,B{A1{A11}}");
    // After the move A1 is item 3, still unchecked and still holding its data pointer.
    const TOutlineNodePlus& moved = o.Items(3);
    EXPECT_FALSE(moved.Checked());
    EXPECT_EQ(moved.Data(), &data);
    EXPECT_FALSE(moved.Expanded());      // collapsed under a collapsed destination
    EXPECT_FALSE(o.Items(1).Expanded()); // A lost its children

    // A subtree may not end up deeper than the limit.
    OutlineModel deep;
    int index = 0;
    // A chain one level short of the limit, then P with child Q at the top level: under the
    // deepest node P would reach the limit and Q go past it.
    for (int level = 1; level < foundation::kMaxOutlineLevel; ++level) index = deep.AddChild(index, "n");
    const int pair = deep.AddChild(0, "P");
    deep.AddChild(pair, "Q");
    EXPECT_EQ(errorOf([&] { deep.MoveItem(index, pair, foundation::oaAddChild); }), Kind::MaxDepthExceeded);
    // Q alone lands at the limit, as the item right after the deepest chain node.
    deep.MoveItem(index, pair + 1, foundation::oaAddChild); // a single node fits
    EXPECT_EQ(deep.Items(index + 1).Text(), "Q");
    EXPECT_EQ(deep.Items(index + 1).Level(), foundation::kMaxOutlineLevel);
}
