#pragma once
// The outline grid control with a check mark per node: a check glyph before
// each text, toggled by a click of the left button on it (with CheckChildren,
// the mark is carried down to every descendant). The tree model, moving,
// update brackets and saving only the checked part are those of
// OutlineModel; DefaultChecked gives new nodes their mark.

#include "widgets/OutlineControl.h"

namespace widgets {

class CheckOutlineControl : public OutlineControl {
    Q_OBJECT

public:
    explicit CheckOutlineControl(QWidget* parent = nullptr);

    bool ShowCheckBox() const { return showCheckBox_; }
    // Shows or hides the glyphs (15 pixels wide); the text keeps a 3-pixel margin.
    void SetShowCheckBox(bool show);
    int CheckWidth() const { return checkWidth_; }
    int CheckMargin() const { return checkMargin_; }

    // Item index of the visible node at viewport point (X, Y): 0 on no row,
    // -1 when the outline is empty.
    int GetItemAt(int X, int Y);

private:
    bool showCheckBox_ = false;
};

} // namespace widgets
