#pragma once
// The tree behind the outline controls, usable without a window: nodes of
// text in a tree, numbered 1.. in pre-order (parent before children,
// expanded or not), the expand state and visible rows, the selection, check
// marks, and the outline text format: one node a line, its depth given by
// leading tabs. That text format is the file format of dictionaries and
// exclusion lists.
//
// Bookkeeping: every node keeps the size of its subtree and the number of
// rows its expanded descendants take. Each parent caches the running sums of
// those two counts over its children, valid up to the first child that
// changed since; an item index or a row is the sum of those cached prefixes up
// the ancestor chain, and a lookup by index or row descends with a binary
// search per level. Edits update the counts up the ancestor chain only, so
// building a tree of thousands of nodes costs no renumbering.
//
// Text files: UTF-8 inside. A file is read as UTF-8 (a byte-order mark is
// dropped) or, when it is not valid UTF-8, as cp1252; CR LF, CR and LF end a
// line; a byte 26 ends the input only as the file's last byte. The file's
// format (encoding, line end, final line end, end mark) is remembered, and a
// save writes the same format, so that a file loaded and saved unchanged comes
// back byte for byte (provided it was indented with tabs and used one kind of
// line end). A save falls back to UTF-8 when a text cannot be written in
// cp1252. New outlines are written as UTF-8 with CR LF; Clear keeps the
// format of the file last loaded. Leading tabs and blanks both count as
// indent on reading; writing indents with tabs, and drops what a line cannot
// hold (a text's leading blanks, line breaks inside a text), so that every
// saved file loads again. Lines may be of any length.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
class OutlineModel;
}

// The errors of the outline, each with its fixed message.
class EOutlineError : public std::runtime_error {
public:
    enum class Kind {
        IndexNotFound,        // "Outline index not found"
        ParentMustBeExpanded, // "Parent must be expanded"
        InvalidIndex,         // "Invalid outline index"
        InvalidSelection,     // "Invalid selection"
        InvalidCurrentItem,   // "Invalid value for current item"
        MaxDepthExceeded,     // "Maximum outline depth exceeded"
        FileLoadError,        // "File load error"
        LineTooLong,          // "Line too long"
    };
    // `line`: the 1-based line of the file a load error was found on, else 0.
    explicit EOutlineError(Kind kind, int line = 0);
    Kind kind() const { return kind_; }
    int line() const { return line_; }
    static const char* message(Kind kind);

private:
    Kind kind_;
    int line_;
};

// A node of an outline. Nodes are created and owned by their outline.
class TOutlineNodePlus {
public:
    TOutlineNodePlus(const TOutlineNodePlus&) = delete;
    TOutlineNodePlus& operator=(const TOutlineNodePlus&) = delete;
    ~TOutlineNodePlus();

    const std::string& Text() const { return text_; }
    // Repaints the node's row when it is visible.
    void SetText(std::string text);
    // A pointer the user attaches; never freed by the outline.
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }

    TOutlineNodePlus* Parent() const { return parent_; }
    foundation::OutlineModel& Outline() const { return *outline_; }
    // Item index: 0 for the root, 1.. in pre-order; -1 when not in the tree.
    int Index() const;
    // Number of ancestors: 0 for the root, 1 for a top-level node.
    int Level() const;
    bool HasItems() const { return !children_.empty(); }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    TOutlineNodePlus* Child(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
    // Position among the parent's children (0..).
    int Position() const { return pos_; }
    TOutlineNodePlus* PrevSibling() const;
    TOutlineNodePlus* NextSibling() const;
    bool IsLastChild() const { return parent_ && pos_ + 1 == parent_->ChildCount(); }
    // The parent exists and is expanded.
    bool IsVisible() const { return parent_ && parent_->expanded_; }
    // Texts from the top-level ancestor down to this node, joined by the
    // outline's item separator.
    std::string FullPath() const;

    bool Expanded() const { return expanded_; }
    // Expanding fails with "Parent must be expanded" under a collapsed
    // ancestor; collapsing collapses every descendant too.
    void SetExpanded(bool value);
    void Expand() { SetExpanded(true); }
    void Collapse() { SetExpanded(false); }
    // Expands this node and every descendant that has children.
    void FullExpand();
    // Rows the descendants take while the node is expanded (0 when collapsed).
    int ExpandedCount() const { return expandedCount_; }
    // Number of nodes below this one.
    int DescendantCount() const { return descendants_; }

    bool Checked() const { return checked_; }
    // See OutlineModel::MoveItem.
    void MoveTo(int destination, int attachMode);

    // A dictionary entry: a word, a blank and its weight in brackets, so its
    // text holds " (". Every other node is a category.
    bool IsEntry() const;

    // Text width cached by a view (-1 when not measured); reset with the text.
    mutable int cachedWidth = -1;

private:
    friend class foundation::OutlineModel;
    TOutlineNodePlus(foundation::OutlineModel& outline, std::string text, void* data, bool checked);

    struct Prefix {
        int items = 0; // nodes of the children before this position
        int rows = 0;  // rows of the children before this position
    };
    // Makes the cached sums valid up to position `pos` (inclusive).
    void ensurePrefix(int pos) const;
    void invalidateFrom(int pos)
    {
        if (prefixValid_ > pos + 1) prefixValid_ = pos + 1;
    }

    foundation::OutlineModel* outline_;
    TOutlineNodePlus* parent_ = nullptr;
    std::vector<std::unique_ptr<TOutlineNodePlus>> children_;
    std::string text_;
    void* data_ = nullptr;
    int pos_ = 0;
    int descendants_ = 0;
    int expandedCount_ = 0;
    bool expanded_ = false;
    bool checked_ = false;
    mutable std::vector<Prefix> prefix_; // prefix_[k]: sums over children 0..k-1
    mutable int prefixValid_ = 1;        // entries 0..prefixValid_-1 are right
};

// The line view of an outline: line i is item i+1, preceded by Level-1 tabs.
class TOutlineStrings {
public:
    explicit TOutlineStrings(foundation::OutlineModel& outline) : outline_(outline) {}
    std::string Get(int i) const;
    int Count() const;
    void Clear();
    // Appends a line in the outline text format: its leading tabs and blanks
    // place it relative to the last item. Returns the new line's index.
    int Add(std::string_view line);
    // Inserts item i+1 with the text taken as it stands.
    void Insert(int i, std::string_view text);
    void Delete(int i);
    void* Objects(int i) const;
    void SetObjects(int i, void* data);
    // Replaces the outline's content, line by line through Add.
    void Assign(const std::vector<std::string>& lines);
    std::vector<std::string> ToVector() const;

private:
    foundation::OutlineModel& outline_;
};

namespace foundation {

// Nodes are nested at most this deep (levels 1..256 below the root).
inline constexpr int kMaxOutlineLevel = 256;

// The check mark every added, inserted or loaded node receives. Shared by all
// outlines; callers switch it off around a load that must give unticked nodes.
extern bool DefaultChecked;

// Where MoveItem puts the moved node, relative to the destination.
enum OutlineAttachMode {
    oaAdd = 0,      // last child of the destination's parent
    oaAddChild = 1, // last child of the destination
    oaInsert = 2,   // just before the destination, as its sibling
};

enum class TextEncoding { Utf8, Utf8Bom, Cp1252 };

// How the outline's file is written; taken from the file last loaded.
struct OutlineTextFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    std::string lineEnd = "\r\n";
    bool finalLineEnd = true; // the last line is followed by a line end
    bool endMark = false;     // a byte 26 closes the file
    bool operator==(const OutlineTextFormat&) const = default;
};

// Raised when an outline file cannot be read or written.
class OutlineFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutlineModel {
public:
    OutlineModel();
    virtual ~OutlineModel();
    OutlineModel(const OutlineModel&) = delete;
    OutlineModel& operator=(const OutlineModel&) = delete;

    // --- items --------------------------------------------------------------
    int ItemCount() const;
    // The node of item Index: 0 fails with "Invalid outline index", an index
    // beyond the items with "Outline index not found".
    TOutlineNodePlus& Items(int Index) const;
    TOutlineNodePlus& RootNode() const { return *root_; }

    // Appends a node as the last child of item Index (0: a new last top-level
    // node) and returns its index; -1 while an update bracket is open.
    // Fails with "Invalid outline index" (negative), "Outline index not found"
    // or "Maximum outline depth exceeded", and then adds nothing.
    int AddChild(int Index, std::string_view Text);
    int AddChildObject(int Index, std::string_view Text, void* Data);
    // Inserts a node just before item Index, as its sibling, and returns its
    // index (Index 0: as AddChild(0, ...)). Errors as AddChild.
    int Insert(int Index, std::string_view Text);
    int InsertObject(int Index, std::string_view Text, void* Data);
    // Removes item Index with its subtree.
    void Delete(int Index);
    void Clear();
    void FullExpand();
    void FullCollapse();
    // Moves item Source with its subtree (text, data, children and check marks
    // kept) next to or under item Destination; AttachMode is an
    // OutlineAttachMode. Nothing happens when Source is Destination or one of
    // its ancestors. Destination 0 is the top level with oaAddChild.
    void MoveItem(int Destination, int Source, int AttachMode);

    std::string ItemSeparator() const { return itemSeparator_; }
    void SetItemSeparator(std::string separator) { itemSeparator_ = std::move(separator); }

    // --- visible rows and selection -----------------------------------------
    // Rows of the grid: one per visible node, at least one.
    int RowCount() const;
    int VisibleCount() const;
    // The grid's current row (0-based).
    int CurrentRow() const { return currentRow_; }
    void SetCurrentRow(int row);
    // The visible node shown in a row ("Outline index not found" beyond them).
    TOutlineNodePlus& NodeAtRow(int row) const;
    // The row of a node, or of its nearest visible ancestor when it is hidden.
    int RowOfNode(const TOutlineNodePlus& node) const;

    // The selected item (0 when the outline is empty); follows the current row
    // until an item was selected explicitly.
    int SelectedItem();
    // 0 selects item 1; a hidden item gives way to its nearest visible
    // ancestor. Ignored while an update bracket is open.
    void SetSelectedItem(int Value);
    // The selected node, the root when none.
    TOutlineNodePlus& SelectedNode() const { return *selected_; }
    // Forgets the selection; the next read takes the current row's node.
    void ResetSelection() { selected_ = root_.get(); }

    // --- update brackets -----------------------------------------------------
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateCount_ > 0; }

    // --- check marks ---------------------------------------------------------
    bool CheckChildren() const { return checkChildren_; }
    void SetCheckChildren(bool value) { checkChildren_ = value; }
    // Sets a node's mark (and, with CheckChildren, its descendants').
    void SetNodeChecked(TOutlineNodePlus& Node, bool Value);
    // Flips item Index's mark, then fires OnChecked.
    void ToggleChecked(int Index);

    // --- text format ---------------------------------------------------------
    // A load that fails ("File load error", "Maximum outline depth exceeded")
    // leaves the outline as it was.
    void LoadFromFile(const std::filesystem::path& FileName);
    void LoadFromStream(std::istream& Stream);
    void LoadFromBytes(std::string_view bytes);
    // Written through a temporary file, renamed over the target when complete.
    void SaveToFile(const std::filesystem::path& FileName) const;
    void SaveToStream(std::ostream& Stream) const;
    std::string SaveToBytes() const;
    // Saves all but the unchecked entries; an entry left out takes its whole
    // subtree with it, so the file always loads again. Categories are kept.
    void SaveCheckedToFile(const std::filesystem::path& FileName) const;
    std::string SaveCheckedToBytes() const;
    const OutlineTextFormat& TextFormat() const { return format_; }
    void SetTextFormat(OutlineTextFormat format) { format_ = std::move(format); }

    TOutlineStrings& Lines() { return lines_; }

    // --- events --------------------------------------------------------------
    // Before a node is expanded, with its index.
    std::function<void(int Index)> OnExpand;
    // After a node and its descendants were collapsed, with its index.
    std::function<void(int Index)> OnCollapse;
    // After ToggleChecked, with the item's index.
    std::function<void(int Index)> OnChecked;

protected:
    // Called after every change that a view must show (not inside an update
    // bracket; EndUpdate calls it once).
    virtual void OutlineChanged() {}

private:
    friend class ::TOutlineNodePlus;
    friend class ::TOutlineStrings;
    // Holds back row-count updates and view notices until it ends.
    class Batch;

    std::unique_ptr<TOutlineNodePlus> makeNode(std::string_view text, void* data) const;
    TOutlineNodePlus& nodeOrRoot(int index) const;
    TOutlineNodePlus& descend(int rest, int TOutlineNodePlus::Prefix::*measure) const;
    static void addToAncestors(TOutlineNodePlus& node, int items, int rows);
    int addNode(TOutlineNodePlus& parent, int position, std::unique_ptr<TOutlineNodePlus> node);
    void attach(TOutlineNodePlus& parent, int position, std::unique_ptr<TOutlineNodePlus> node);
    std::unique_ptr<TOutlineNodePlus> detach(TOutlineNodePlus& node);
    void setExpanded(TOutlineNodePlus& node, bool value);
    // Clears the expand state of a subtree: no events, no counts above it.
    static void collapseQuietly(TOutlineNodePlus& node);
    void fullExpand(TOutlineNodePlus& node);
    void changed();
    void updateRowCount();
    void selectNode(TOutlineNodePlus& node);
    std::string saveBytes(bool checkedOnly) const;
    void writeFile(const std::filesystem::path& file, const std::string& bytes) const;

    std::unique_ptr<TOutlineNodePlus> root_;
    TOutlineNodePlus* selected_ = nullptr;
    int currentRow_ = 0;
    int updateCount_ = 0;
    int batch_ = 0;
    bool checkChildren_ = false;
    std::string itemSeparator_ = "\\";
    OutlineTextFormat format_;
    TOutlineStrings lines_{*this};
};

// The text of a dictionary line holds " (" when it is an entry.
bool IsDictionaryEntry(std::string_view text);

} // namespace foundation
