/*
 * Implements a tree outline whose nodes are addressed by a 1-based pre-order item index or by a
 * 0-based visible row. The tree is saved to and loaded from a tab-indented text format, and
 * TOutlineStrings offers a view of it as a list of lines. Each node caches its subtree's item
 * count (descendants_) and the rows its subtree shows (expandedCount_). Each node also keeps
 * prefix sums over its children that are filled lazily, so Index, RowOfNode and descend climb or
 * descend levels instead of walking the whole tree. attach, detach and setExpanded keep the
 * ancestors' counts correct through addToAncestors. BeginUpdate/EndUpdate and the Batch guard hold
 * back notification until updateRowCount runs once at the end.
 */
#include "foundation/OutlineModel.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

namespace foundation {
// makeNode gives every new node this checked state, including nodes read from a file.
bool DefaultChecked = true;
}

using foundation::OutlineModel;

// --- errors ------------------------------------------------------------------

EOutlineError::EOutlineError(Kind kind, int line) : std::runtime_error(message(kind)), kind_(kind), line_(line) {}

// The final return covers a value outside the enumerators.
const char* EOutlineError::message(Kind kind)
{
    switch (kind) {
    case Kind::IndexNotFound: return "Outline index not found";
    case Kind::ParentMustBeExpanded: return "Parent must be expanded";
    case Kind::InvalidIndex: return "Invalid outline index";
    case Kind::InvalidSelection: return "Invalid selection";
    case Kind::InvalidCurrentItem: return "Invalid value for current item";
    case Kind::MaxDepthExceeded: return "Maximum outline depth exceeded";
    case Kind::FileLoadError: return "File load error";
    case Kind::LineTooLong: return "Line too long";
    }
    return "Outline error";
}

namespace {

using Kind = EOutlineError::Kind;

// Number of leading tabs and blanks: each is one level of indent.
size_t indentOf(std::string_view line) { return std::min(line.find_first_not_of("\t "), line.size()); }

// A leaf has height 1. MoveItem adds this height to the target parent's level to check the depth
// limit.
int subtreeHeight(const TOutlineNodePlus& node)
{
    int height = 0;
    for (int i = 0; i < node.ChildCount(); ++i) height = std::max(height, subtreeHeight(*node.Child(i)));
    return height + 1;
}

} // namespace

// --- nodes -------------------------------------------------------------------

TOutlineNodePlus::TOutlineNodePlus(foundation::OutlineModel& outline, std::string text, void* data, bool checked)
    : outline_(&outline), text_(std::move(text)), data_(data), checked_(checked)
{
}

TOutlineNodePlus::~TOutlineNodePlus() = default;

void TOutlineNodePlus::SetText(std::string text)
{
    text_ = std::move(text);
    cachedWidth = -1;
    // Only a change to a visible node notifies the outline.
    if (IsVisible()) outline_->changed();
}

int TOutlineNodePlus::Index() const
{
    // At each level, the index grows by 1 for the node itself plus the items of all earlier
    // siblings and their subtrees, which prefix_[pos].items holds. Example: the root has children
    // A (2 descendants) and B; B's index is 1 + (1 + 2) = 4.
    int index = 0;
    const TOutlineNodePlus* node = this;
    for (; node->parent_; node = node->parent_) {
        node->parent_->ensurePrefix(node->pos_);
        index += 1 + node->parent_->prefix_[static_cast<size_t>(node->pos_)].items;
    }
    // -1 when the climb ends at a root other than this outline's current root, as happens for a
    // node whose subtree has been detached or replaced.
    return node == outline_->root_.get() ? index : -1;
}

int TOutlineNodePlus::Level() const
{
    int level = 0;
    // The root is level 0 and top-level items are level 1.
    for (const TOutlineNodePlus* node = parent_; node; node = node->parent_) ++level;
    return level;
}

TOutlineNodePlus* TOutlineNodePlus::PrevSibling() const
{
    return parent_ && pos_ > 0 ? parent_->Child(pos_ - 1) : nullptr;
}

TOutlineNodePlus* TOutlineNodePlus::NextSibling() const
{
    return parent_ && pos_ + 1 < parent_->ChildCount() ? parent_->Child(pos_ + 1) : nullptr;
}

std::string TOutlineNodePlus::FullPath() const
{
    std::vector<const std::string*> texts;
    // Collects the texts from this node up to, but excluding, the root.
    for (const TOutlineNodePlus* node = this; node->parent_; node = node->parent_) texts.push_back(&node->text_);
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        // The separator goes before every text except the outermost, even when earlier texts are
        // empty.
        if (!path.empty() || it != texts.rbegin()) path += outline_->itemSeparator_;
        path += **it;
    }
    return path;
}

void TOutlineNodePlus::SetExpanded(bool value) { outline_->setExpanded(*this, value); }

void TOutlineNodePlus::FullExpand() { outline_->fullExpand(*this); }

void TOutlineNodePlus::MoveTo(int destination, int attachMode) { outline_->MoveItem(destination, Index(), attachMode); }

bool TOutlineNodePlus::IsEntry() const { return foundation::IsDictionaryEntry(text_); }

// prefix_[k] holds the items and rows of children 0..k-1, so prefix_[0] stays zero. Entries below
// prefixValid_ are current, and only the stale stretch up to pos is recomputed.
void TOutlineNodePlus::ensurePrefix(int pos) const
{
    // One entry more than there are children, so that every child position has its own entry.
    if (prefix_.size() < children_.size() + 1) prefix_.resize(children_.size() + 1);
    if (pos < prefixValid_) return;
    for (int k = prefixValid_; k <= pos; ++k) {
        const TOutlineNodePlus& child = *children_[static_cast<size_t>(k - 1)];
        const Prefix& before = prefix_[static_cast<size_t>(k - 1)];
        // Items count each earlier child and its descendants; rows count each earlier child and
        // the rows it shows.
        prefix_[static_cast<size_t>(k)] = {before.items + 1 + child.descendants_,
                                           before.rows + 1 + child.expandedCount_};
    }
    prefixValid_ = pos + 1;
}

// --- the outline ---------------------------------------------------------------

namespace foundation {

// Nested guards only count. While any guard is alive, updateRowCount and changed do nothing, and
// the outermost destructor runs updateRowCount once.
class OutlineModel::Batch {
public:
    explicit Batch(OutlineModel& outline) : outline_(outline) { ++outline_.batch_; }
    ~Batch()
    {
        if (--outline_.batch_ == 0) outline_.updateRowCount();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    OutlineModel& outline_;
};

// A text containing " (" counts as an entry; saveBytes uses this when it leaves out unchecked
// items.
bool IsDictionaryEntry(std::string_view text) { return text.find(" (") != std::string_view::npos; }

// The root is a hidden node with empty text that is always expanded; selected_ pointing at it
// means no item is selected.
OutlineModel::OutlineModel() : root_(makeNode({}, nullptr))
{
    root_->expanded_ = true;
    selected_ = root_.get();
}

OutlineModel::~OutlineModel() = default;

std::unique_ptr<TOutlineNodePlus> OutlineModel::makeNode(std::string_view text, void* data) const
{
    // makeNode is const so that const contexts can call it, but a node needs a writable outline
    // pointer.
    return std::unique_ptr<TOutlineNodePlus>(
        new TOutlineNodePlus(const_cast<OutlineModel&>(*this), std::string(text), data, DefaultChecked));
}

int OutlineModel::ItemCount() const { return root_->descendants_; }

TOutlineNodePlus& OutlineModel::Items(int Index) const
{
    // Index 0 and negative indices are InvalidIndex; indices above the count are IndexNotFound.
    if (Index <= 0) throw EOutlineError(Kind::InvalidIndex);
    if (Index > ItemCount()) throw EOutlineError(Kind::IndexNotFound);
    return descend(Index, &TOutlineNodePlus::Prefix::items);
}

// The node `rest` places after the root in pre-order, counting the nodes
// (items) or the rows: a binary search among each level's children.
TOutlineNodePlus& OutlineModel::descend(int rest, int TOutlineNodePlus::Prefix::*measure) const
{
    const TOutlineNodePlus* node = root_.get();
    for (;;) {
        const int n = node->ChildCount();
        // Makes prefix_[0..n-1] current; the binary search below needs all of them. rest must lie
        // within this node's subtree, so n is never 0 here.
        node->ensurePrefix(n - 1);
        const auto first = node->prefix_.begin();
        // Finds the first child whose start offset exceeds rest, so the child before it contains
        // rest. Example: children A (2 descendants) and B have offsets 1 and 4. rest = 3 picks A
        // and leaves 2 inside A, which is A's second child.
        const auto it = std::upper_bound(
            first, first + n, rest, [measure](int v, const TOutlineNodePlus::Prefix& p) { return v < 1 + p.*measure; });
        const size_t j = static_cast<size_t>(it - first - 1);
        const int offset = 1 + node->prefix_[j].*measure;
        node = node->children_[j].get();
        if (offset == rest) return const_cast<TOutlineNodePlus&>(*node);
        rest -= offset;
    }
}

// Index 0 stands for the root wherever a parent or destination may be the top level.
TOutlineNodePlus& OutlineModel::nodeOrRoot(int index) const { return index == 0 ? *root_ : Items(index); }

int OutlineModel::AddChild(int Index, std::string_view Text) { return AddChildObject(Index, Text, nullptr); }

int OutlineModel::AddChildObject(int Index, std::string_view Text, void* Data)
{
    if (Index < 0) throw EOutlineError(Kind::InvalidIndex);
    TOutlineNodePlus& parent = nodeOrRoot(Index);
    // The new node becomes the last child; the result is its item index, or -1 while an update is
    // open.
    return addNode(parent, parent.ChildCount(), makeNode(Text, Data));
}

int OutlineModel::Insert(int Index, std::string_view Text) { return InsertObject(Index, Text, nullptr); }

int OutlineModel::InsertObject(int Index, std::string_view Text, void* Data)
{
    if (Index < 0) throw EOutlineError(Kind::InvalidIndex);
    if (Index == 0) return AddChildObject(0, Text, Data);
    TOutlineNodePlus& sibling = Items(Index);
    // The new node takes the sibling's position, so the sibling and everything after it move down
    // by one.
    return addNode(*sibling.parent_, sibling.pos_, makeNode(Text, Data));
}

int OutlineModel::addNode(TOutlineNodePlus& parent, int position, std::unique_ptr<TOutlineNodePlus> node)
{
    // The parent's level must be below kMaxOutlineLevel, so the new node's level never exceeds it.
    if (parent.Level() >= kMaxOutlineLevel) throw EOutlineError(Kind::MaxDepthExceeded);
    TOutlineNodePlus& added = *node;
    attach(parent, position, std::move(node));
    // Inside BeginUpdate no index is computed and nothing is notified; EndUpdate catches up.
    if (Updating()) return -1;
    const int index = added.Index();
    updateRowCount();
    return index;
}

void OutlineModel::attach(TOutlineNodePlus& parent, int position, std::unique_ptr<TOutlineNodePlus> node)
{
    // A node under a collapsed parent is collapsed, and so is all below it.
    if (!parent.expanded_) collapseQuietly(*node);
    TOutlineNodePlus& child = *node;
    child.parent_ = &parent;
    auto& siblings = parent.children_;
    siblings.insert(siblings.begin() + position, std::move(node));
    // Children from the insertion point onward shift one place, so their positions are renumbered.
    for (size_t k = static_cast<size_t>(position); k < siblings.size(); ++k) siblings[k]->pos_ = static_cast<int>(k);
    addToAncestors(child, 1 + child.descendants_, 1 + child.expandedCount_);
}

// Adds to the counts of every ancestor of `node`; rows count only as far up
// as the nodes are expanded.
void OutlineModel::addToAncestors(TOutlineNodePlus& node, int items, int rows)
{
    // Each ancestor's prefix sums go stale from the child on the path onward. Once an ancestor is
    // collapsed, the rows below it are hidden, so rows are set to 0 for the remaining ancestors.
    for (TOutlineNodePlus *c = &node, *p = node.parent_; p; c = p, p = p->parent_) {
        p->invalidateFrom(c->pos_);
        p->descendants_ += items;
        if (p->expanded_) p->expandedCount_ += rows;
        else rows = 0;
    }
}

std::unique_ptr<TOutlineNodePlus> OutlineModel::detach(TOutlineNodePlus& node)
{
    TOutlineNodePlus& parent = *node.parent_;
    // The counts are subtracted while the node is still in place, so invalidateFrom sees its
    // current position.
    addToAncestors(node, -1 - node.descendants_, -1 - node.expandedCount_);
    auto& siblings = parent.children_;
    const auto at = siblings.begin() + node.pos_;
    std::unique_ptr<TOutlineNodePlus> owned = std::move(*at);
    siblings.erase(at);
    for (size_t k = static_cast<size_t>(owned->pos_); k < siblings.size(); ++k) siblings[k]->pos_ = static_cast<int>(k);
    owned->parent_ = nullptr;
    return owned;
}

void OutlineModel::Delete(int Index)
{
    TOutlineNodePlus& node = Items(Index);
    TOutlineNodePlus& parent = *node.parent_;
    const bool wasLast = node.IsLastChild();
    // When the selection is the deleted node or lies inside its subtree, it falls back to the
    // root.
    for (const TOutlineNodePlus* s = selected_; s; s = s->parent_)
        if (s == &node) {
            selected_ = root_.get();
            break;
        }
    detach(node); // freed here, with its subtree
    // A parent left without children is marked collapsed and becomes the current row. Deleting the
    // last child moves the current row to the new last child.
    if (!parent.HasItems()) {
        if (&parent != root_.get()) {
            parent.expanded_ = false;
            currentRow_ = RowOfNode(parent);
        }
    } else if (wasLast) {
        currentRow_ = RowOfNode(*parent.children_.back());
    }
    updateRowCount();
}

void OutlineModel::Clear()
{
    // Replacing the root frees the whole old tree, and old nodes then report Index -1.
    root_ = makeNode({}, nullptr);
    root_->expanded_ = true;
    selected_ = root_.get();
    currentRow_ = 0;
    updateRowCount();
}

void OutlineModel::setExpanded(TOutlineNodePlus& node, bool value)
{
    if (&node == root_.get() || node.expanded_ == value) return;
    int delta = 0;
    if (value) {
        // Expanding a node inside a collapsed ancestor is refused, because its rows could not
        // reach the visible count.
        for (const TOutlineNodePlus* a = node.parent_; a; a = a->parent_)
            if (!a->expanded_) throw EOutlineError(Kind::ParentMustBeExpanded);
        if (OnExpand) {
            OnExpand(node.Index());
            // The handler may already have expanded the node itself through SetExpanded, which
            // counted the rows; counting them again here would double them.
            if (node.expanded_) return;
        }
        node.expanded_ = true;
        // A newly expanded node shows each direct child plus whatever that child itself shows.
        for (const auto& child : node.children_) delta += 1 + child->expandedCount_;
        node.expandedCount_ = delta;
    } else {
        delta = -node.expandedCount_;
        collapseQuietly(node);
    }
    // The delta is applied from the node's parent upward; the node's own count was set above or
    // cleared by collapseQuietly.
    addToAncestors(node, 0, delta);
    updateRowCount();
    if (!value && OnCollapse) OnCollapse(node.Index());
}

void OutlineModel::collapseQuietly(TOutlineNodePlus& node)
{
    // Nothing below a collapsed node is expanded, so the recursion can stop here.
    if (!node.expanded_) return; // so is everything below it
    node.expanded_ = false;
    node.expandedCount_ = 0;
    // All rows below are now zero, so only the zero entry of the prefix sums remains valid.
    node.prefixValid_ = 1;
    for (const auto& child : node.children_) collapseQuietly(*child);
}

void OutlineModel::fullExpand(TOutlineNodePlus& node)
{
    // Expanding parents before their children avoids ParentMustBeExpanded; the guard leaves a
    // single notification for the whole subtree.
    Batch batch(*this);
    if (node.HasItems()) setExpanded(node, true);
    for (const auto& child : node.children_) fullExpand(*child);
}

void OutlineModel::FullExpand() { fullExpand(*root_); }

void OutlineModel::FullCollapse()
{
    Batch batch(*this);
    // Collapsing the top level also collapses everything below through collapseQuietly.
    for (const auto& child : root_->children_) setExpanded(*child, false);
}

void OutlineModel::MoveItem(int Destination, int Source, int AttachMode)
{
    if (AttachMode < oaAdd || AttachMode > oaInsert) throw EOutlineError(Kind::InvalidIndex);
    // Destination 0, the root, is allowed only with oaAddChild.
    if (Destination < 1 && !(AttachMode == oaAddChild && Destination == 0)) throw EOutlineError(Kind::InvalidIndex);
    if (Source == Destination) return;
    TOutlineNodePlus& dest = nodeOrRoot(Destination);
    TOutlineNodePlus& source = Items(Source);
    for (const TOutlineNodePlus* a = &dest; a; a = a->parent_)
        if (a == &source) return; // never into its own subtree
    // oaAddChild makes the source the last child of dest. oaAdd makes it the last child of dest's
    // parent, and oaInsert puts it just before dest.
    TOutlineNodePlus& parent = AttachMode == oaAddChild ? dest : *dest.parent_;
    // Example: a source of height 3 may go under a parent of level kMaxOutlineLevel - 3 at most.
    if (parent.Level() + subtreeHeight(source) > kMaxOutlineLevel) throw EOutlineError(Kind::MaxDepthExceeded);

    Batch batch(*this);
    TOutlineNodePlus& oldParent = *source.parent_;
    std::unique_ptr<TOutlineNodePlus> moved = detach(source);
    // When dest is a collapsed item, the moved subtree arrives collapsed whatever the attach mode.
    if (&dest != root_.get() && !dest.expanded_) collapseQuietly(*moved);
    // dest.pos_ is read after detach, which has already renumbered the siblings if the source came
    // before dest under the same parent.
    attach(parent, AttachMode == oaInsert ? dest.pos_ : parent.ChildCount(), std::move(moved));
    if (!oldParent.HasItems() && &oldParent != root_.get()) oldParent.expanded_ = false;
}

// At least one row, even for an empty outline.
int OutlineModel::RowCount() const { return std::max(1, VisibleCount()); }

int OutlineModel::VisibleCount() const { return root_->expandedCount_; }

void OutlineModel::SetCurrentRow(int row)
{
    currentRow_ = std::clamp(row, 0, RowCount() - 1);
    changed();
}

TOutlineNodePlus& OutlineModel::NodeAtRow(int row) const
{
    if (row < 0 || row >= VisibleCount()) throw EOutlineError(Kind::IndexNotFound);
    // Rows are 0-based but descend counts from 1, and the row measure only reaches visible nodes.
    return descend(row + 1, &TOutlineNodePlus::Prefix::rows);
}

int OutlineModel::RowOfNode(const TOutlineNodePlus& node) const
{
    const TOutlineNodePlus* shown = &node;
    // Each collapsed ancestor overwrites shown while climbing, so a hidden node maps to the row of
    // its outermost collapsed ancestor.
    for (const TOutlineNodePlus* a = node.parent_; a; a = a->parent_)
        if (!a->expanded_) shown = a;
    int row = -1;
    for (const TOutlineNodePlus* c = shown; c->parent_; c = c->parent_) {
        c->parent_->ensurePrefix(c->pos_);
        row += 1 + c->parent_->prefix_[static_cast<size_t>(c->pos_)].rows;
    }
    // The root has no row of its own; its -1 becomes 0.
    return std::max(row, 0);
}

void OutlineModel::selectNode(TOutlineNodePlus& node)
{
    TOutlineNodePlus* shown = &node;
    for (TOutlineNodePlus* a = node.parent_; a; a = a->parent_)
        if (!a->expanded_) shown = a;
    selected_ = shown;
    if (shown != root_.get()) currentRow_ = RowOfNode(*shown);
}

int OutlineModel::SelectedItem()
{
    // With no explicit selection, the item at the current row is taken, limited to the last
    // visible row. An empty outline keeps the root and returns 0.
    if (selected_ == root_.get() && ItemCount() > 0) selected_ = &NodeAtRow(std::min(currentRow_, VisibleCount() - 1));
    for (TOutlineNodePlus* a = selected_->parent_; a; a = a->parent_)
        if (!a->expanded_) selected_ = a;
    return selected_->Index();
}

void OutlineModel::SetSelectedItem(int Value)
{
    if (Updating()) return;
    if (Value < 0 || (Value == 0 && ItemCount() == 0)) throw EOutlineError(Kind::InvalidSelection);
    // A value of 0 with items present selects item 1.
    selectNode(Items(std::max(Value, 1)));
    changed();
}

void OutlineModel::updateRowCount()
{
    if (Updating() || batch_ > 0) return;
    currentRow_ = std::clamp(currentRow_, 0, RowCount() - 1);
    // Re-selecting moves a selection hidden by a collapse to its visible ancestor and makes the
    // current row follow it.
    if (selected_ != root_.get()) selectNode(*selected_);
    changed();
}

void OutlineModel::changed()
{
    if (!Updating() && batch_ == 0) OutlineChanged();
}

void OutlineModel::BeginUpdate() { ++updateCount_; }

void OutlineModel::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) updateRowCount();
}

void OutlineModel::SetNodeChecked(TOutlineNodePlus& Node, bool Value)
{
    Node.checked_ = Value;
    // For the root, only its own flag changes; with checkChildren_ set, the whole subtree of any
    // other node takes the same value.
    if (!Node.parent_) return;
    if (checkChildren_) {
        const auto setAll = [Value](auto& self, TOutlineNodePlus& n) -> void {
            for (const auto& child : n.children_) {
                child->checked_ = Value;
                self(self, *child);
            }
        };
        setAll(setAll, Node);
    }
    if (Node.IsVisible()) changed();
}

void OutlineModel::ToggleChecked(int Index)
{
    TOutlineNodePlus& node = Items(Index);
    SetNodeChecked(node, !node.checked_);
    // The handler runs after the whole subtree has been updated.
    if (OnChecked) OnChecked(Index);
}

// --- the outline text format ----------------------------------------------------

void OutlineModel::LoadFromFile(const std::filesystem::path& FileName)
{
    // Binary mode keeps the raw bytes, so LoadFromBytes sees the real line ends and encoding.
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw OutlineFileError("Cannot open file \"" + FileName.string() + "\"");
    LoadFromStream(in);
}

void OutlineModel::LoadFromStream(std::istream& Stream)
{
    const std::string bytes{std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
    if (Stream.bad()) throw OutlineFileError("Cannot read the outline");
    LoadFromBytes(bytes);
}

void OutlineModel::LoadFromBytes(std::string_view bytes)
{
    namespace text = platform::text;
    OutlineTextFormat format;
    // A trailing 0x1A end mark is removed and remembered so that saving writes it back.
    if (!bytes.empty() && bytes.back() == '\x1A') {
        format.endMark = true;
        bytes.remove_suffix(1);
    }
    std::string decoded;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // A byte-order mark followed by invalid UTF-8 falls through to the cp1252 case.
    if (bytes.starts_with(bom) && text::isValidUtf8(bytes.substr(bom.size()))) {
        format.encoding = TextEncoding::Utf8Bom;
        decoded = bytes.substr(bom.size());
    } else if (text::isValidUtf8(bytes)) {
        decoded = bytes;
    } else {
        format.encoding = TextEncoding::Cp1252;
        decoded = text::cp1252ToUtf8(bytes);
    }

    // Built aside and swapped in only when the whole input was read.
    std::unique_ptr<TOutlineNodePlus> root = makeNode({}, nullptr);
    // Replacing root_ only at the end leaves the outline unchanged when any line throws.
    root->expanded_ = true;
    TOutlineNodePlus* previous = root.get();
    int previousLevel = 0;
    size_t previousIndent = 0;
    bool lineEndSeen = false;
    int lineNo = 0;
    const std::string_view all = decoded;
    for (size_t pos = 0; pos < all.size();) {
        ++lineNo;
        // A line ends at CR or LF; CR LF counts as one end, and the first line end found is the
        // one saving writes.
        const size_t end = std::min(all.find_first_of("\r\n", pos), all.size());
        const std::string_view line = all.substr(pos, end - pos);
        if (end == all.size()) {
            // Records that the last line has no line end, so saving leaves it off too.
            format.finalLineEnd = false;
            pos = end;
        } else {
            const size_t endLength = all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1;
            if (!lineEndSeen) format.lineEnd = std::string(all.substr(end, endLength));
            lineEndSeen = true;
            pos = end + endLength;
        }

        const size_t indent = indentOf(line);
        TOutlineNodePlus* parent = previous;
        int parentLevel = previousLevel;
        // A line may be at most one level deeper than the line before it; the first line may have
        // indent 0 or 1.
        if (lineNo == 1 || indent > previousIndent) {
            if (indent > previousIndent + 1) throw EOutlineError(Kind::FileLoadError, lineNo);
        } else {
            // Climbs previousIndent - indent + 1 levels from the previous line. Example: after a
            // line indented 2, a line indented 0 climbs three levels to the root.
            for (size_t up = previousIndent - indent + 1; up > 0; --up) {
                parent = parent->parent_;
                --parentLevel;
                // Climbing past the root means the indent matches no open level.
                if (!parent) throw EOutlineError(Kind::FileLoadError, lineNo);
            }
        }
        if (parentLevel >= kMaxOutlineLevel) throw EOutlineError(Kind::MaxDepthExceeded, lineNo);
        std::unique_ptr<TOutlineNodePlus> node = makeNode(line.substr(indent), nullptr);
        node->parent_ = parent;
        // Nodes are appended directly, without attach, so the counts are computed in one pass
        // afterwards.
        node->pos_ = parent->ChildCount();
        previous = node.get();
        parent->children_.push_back(std::move(node));
        previousLevel = parentLevel + 1;
        previousIndent = indent;
    }

    const auto count = [](auto& self, TOutlineNodePlus& node) -> int {
        int n = 0;
        for (const auto& child : node.children_) n += 1 + self(self, *child);
        node.descendants_ = n;
        return n;
    };
    count(count, *root);
    // Only the top-level items are counted as visible rows.
    root->expandedCount_ = root->ChildCount();

    root_ = std::move(root);
    format_ = std::move(format);
    selected_ = root_.get();
    currentRow_ = 0;
    // After loading, the first top-level item is selected.
    if (root_->HasItems()) selected_ = root_->Child(0);
    updateRowCount();
}

std::string OutlineModel::saveBytes(bool checkedOnly) const
{
    const std::string& lineEnd = format_.lineEnd;
    std::string out;
    size_t lastLineLength = 0;
    const auto write = [&](auto& self, const TOutlineNodePlus& node, int level) -> void {
        // Unchecked entries are left out together with their subtrees; other nodes are written
        // whatever their checked state.
        if (checkedOnly && !node.checked_ && node.IsEntry()) return; // with its subtree
        const size_t start = out.size();
        out.append(static_cast<size_t>(level - 1), '\t');
        // The format holds neither a line break nor a leading blank in a text.
        const std::string& text = node.text_;
        // On reading, leading tabs or blanks would be taken as indent and CR or LF as a line
        // break, so leading ones are dropped and the breaks become blanks.
        for (size_t i = indentOf(text); i < text.size(); ++i) out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
        lastLineLength = out.size() - start;
        out += lineEnd;
        for (const auto& child : node.children_) self(self, *child, level + 1);
    };
    for (const auto& child : root_->children_) write(write, *child, 1);
    // An empty last line keeps its line end, or it would vanish on reading.
    if (!format_.finalLineEnd && !out.empty() && lastLineLength > 0) out.resize(out.size() - lineEnd.size());

    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string bytes;
    switch (format_.encoding) {
    case TextEncoding::Utf8Bom: bytes = std::string(bom) + out; break;
    case TextEncoding::Cp1252:
        bytes = platform::text::utf8ToCp1252(out);
        // The round trip shows whether cp1252 could hold every character; otherwise the UTF-8 text
        // is written as it stands.
        if (platform::text::cp1252ToUtf8(bytes) != out) bytes = out; // a text cp1252 cannot hold
        break;
    case TextEncoding::Utf8: bytes = out; break;
    }
    // A text that begins with U+FEFF (or cp1252 bytes that look like one)
    // would read back as a byte-order mark: written as UTF-8 after a real
    // mark, it reads back as itself.
    if (format_.encoding != TextEncoding::Utf8Bom && bytes.starts_with(bom)) bytes = std::string(bom) + out;
    if (format_.endMark) bytes += '\x1A';
    return bytes;
}

std::string OutlineModel::SaveToBytes() const { return saveBytes(false); }

std::string OutlineModel::SaveCheckedToBytes() const { return saveBytes(true); }

void OutlineModel::writeFile(const std::filesystem::path& file, const std::string& bytes) const
{
    const auto result = platform::files::writeFileAtomic(file, bytes);
    // The error text from the atomic write becomes the exception's message.
    if (!result.ok) throw OutlineFileError(result.error);
}

void OutlineModel::SaveToFile(const std::filesystem::path& FileName) const { writeFile(FileName, SaveToBytes()); }

void OutlineModel::SaveCheckedToFile(const std::filesystem::path& FileName) const
{
    writeFile(FileName, SaveCheckedToBytes());
}

void OutlineModel::SaveToStream(std::ostream& Stream) const
{
    const std::string bytes = SaveToBytes();
    // Throws when the stream is in a failed state after the write.
    Stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!Stream) throw OutlineFileError("Cannot write the outline");
}

} // namespace foundation

// --- the line view --------------------------------------------------------------

std::string TOutlineStrings::Get(int i) const
{
    // Line i (0-based) is item i + 1, written with one TAB per level below the top.
    const TOutlineNodePlus& node = outline_.Items(i + 1);
    return std::string(static_cast<size_t>(node.Level() - 1), '\t') + node.Text();
}

int TOutlineStrings::Count() const { return outline_.ItemCount(); }

void TOutlineStrings::Clear() { outline_.Clear(); }

int TOutlineStrings::Add(std::string_view line)
{
    const size_t indent = indentOf(line);
    // Finds the last item in pre-order by following last children down, and its level.
    TOutlineNodePlus* last = outline_.root_.get();
    int level = 0;
    while (last->HasItems()) {
        last = last->Child(last->ChildCount() - 1);
        ++level;
    }
    // Example: after an item at level 3, indents 0..3 are accepted and 4 is rejected.
    if (indent >= static_cast<size_t>(level) + 2) throw EOutlineError(Kind::FileLoadError);
    TOutlineNodePlus* parent = last;
    // Climbs from the last item until the parent is at level indent, so the new item gets level
    // indent + 1.
    for (size_t up = indent + 1; up <= static_cast<size_t>(level); ++up) parent = parent->Parent();
    const int index = outline_.addNode(*parent, parent->ChildCount(), outline_.makeNode(line.substr(indent), nullptr));
    // Converts to a 0-based line number; -1 while an update is open.
    return index < 0 ? -1 : index - 1;
}

void TOutlineStrings::Insert(int i, std::string_view text) { outline_.Insert(i + 1, text); }

void TOutlineStrings::Delete(int i) { outline_.Delete(i + 1); }

void* TOutlineStrings::Objects(int i) const { return outline_.Items(i + 1).Data(); }

void TOutlineStrings::SetObjects(int i, void* data) { outline_.Items(i + 1).SetData(data); }

void TOutlineStrings::Assign(const std::vector<std::string>& lines)
{
    // The guard holds back notification through Clear and every Add until the outermost guard
    // ends.
    foundation::OutlineModel::Batch batch(outline_);
    outline_.Clear();
    for (const std::string& line : lines) Add(line);
}

std::vector<std::string> TOutlineStrings::ToVector() const
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(Count()));
    // Walks the tree in pre-order directly, avoiding a root-to-item search for each line that Get
    // would make.
    const auto walk = [&](auto& self, const TOutlineNodePlus& node, int level) -> void {
        lines.push_back(std::string(static_cast<size_t>(level - 1), '\t') + node.Text());
        for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i), level + 1);
    };
    for (int i = 0; i < outline_.RootNode().ChildCount(); ++i) walk(walk, *outline_.RootNode().Child(i), 1);
    return lines;
}
