/*
 * Builds the "Edit Category" dialog: a name line with a TypedTextFilter, a plain-text description,
 * and OK and Cancel buttons that close it through finish. setCategory fills the fields before the
 * dialog is shown, and name() and description() read them back afterwards. The description is
 * converted between CR LF breaks on the outside and the LF breaks the editor holds.
 */
#include "app/dictionary/CategoryEditDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "widgets/TypedText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace widgets;

namespace app {

CategoryEditDialog::CategoryEditDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("EditCatDlg");
    setWindowTitle("Edit Category");
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("CatName");
    // The filter is kept as a member so that setCategory can turn upper-case folding on or off for
    // each category edited.
    nameFilter_ = new TypedTextFilter(nameEdit_, "()=", true);
    descriptionEdit_ = new PlainTextEdit(this);
    descriptionEdit_->setObjectName("CatDesc");
    okButton_ = new QPushButton("OK", this);
    okButton_->setObjectName("okButton");
    // As the default button, OK is triggered by Enter in the name field.
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton("Cancel", this);
    cancelButton_->setObjectName("cancelButton");

    auto* form = new QFormLayout(this);
    form->addRow("Category Name:", nameEdit_);
    form->addRow("Description:", descriptionEdit_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    form->addRow(buttons);
    // Both buttons end the dialog through finish and differ only in the DialogResult they pass.
    connect(okButton_, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
}

CategoryEditDialog::~CategoryEditDialog() = default;

void CategoryEditDialog::setCategory(const std::string& name, const std::string& description, bool upperCase)
{
    nameFilter_->setUpperCase(upperCase);
    nameEdit_->setText(QString::fromStdString(name));
    QString text = QString::fromStdString(description);
    // The description "a\r\nb" is shown as two lines, with no carriage return left at the end of
    // the first line.
    text.replace("\r\n", "\n");
    descriptionEdit_->setPlainText(text);
    // Focus goes to the name so that typing starts there.
    nameEdit_->setFocus();
}

std::string CategoryEditDialog::name() const { return nameEdit_->text().toStdString(); }

std::string CategoryEditDialog::description() const
{
    QString text = descriptionEdit_->toPlainText();
    // This reverses setCategory: the editor's "a\nb" is returned as "a\r\nb".
    text.replace("\n", "\r\n");
    return text.toStdString();
}

} // namespace app
