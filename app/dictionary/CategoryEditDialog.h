#pragma once
// "Edit Category": a category's name and description, for the Edit command of
// the Dictionaries page. One instance (the form "EditCatDlg") lives for the
// whole run.

#include <QDialog>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace widgets {
class TypedTextFilter;
}
namespace app {

class CategoryEditDialog : public QDialog {
    Q_OBJECT

public:
    explicit CategoryEditDialog(QWidget* parent = nullptr);
    ~CategoryEditDialog() override;

    // Fills the fields; typed letters turn to upper case with `upperCase`.
    void setCategory(const std::string& name, const std::string& description, bool upperCase);
    std::string name() const;
    // The description with CR LF line breaks.
    std::string description() const;

private:
    QLineEdit* nameEdit_ = nullptr;             // "Category Name:"; "(", ")" and "=" cannot be typed
    QPlainTextEdit* descriptionEdit_ = nullptr; // "Description:"
    QPushButton* okButton_ = nullptr;           // DialogResult::Ok
    QPushButton* cancelButton_ = nullptr;       // DialogResult::Cancel
    widgets::TypedTextFilter* nameFilter_ = nullptr;
};

} // namespace app
