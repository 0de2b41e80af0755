#include "app/dictionary/CategoryEditDialog.h"
#include "app/common/DialogResult.h"

#include "widgets/TypedText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

CategoryEditDialog* EditCatDlg = nullptr;

CategoryEditDialog::CategoryEditDialog(QWidget* parent) : QDialog(parent)
{
    EditCatDlg = this;
    setObjectName("EditCatDlg");
    setWindowTitle("Edit Category");
    CatName = new QLineEdit(this);
    CatName->setObjectName("CatName");
    nameFilter_ = new app::TypedTextFilter(CatName, "()=", true);
    CatDesc = new QPlainTextEdit(this);
    CatDesc->setObjectName("CatDesc");
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");

    auto* form = new QFormLayout(this);
    form->addRow("Category Name:", CatName);
    form->addRow("Description:", CatDesc);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    form->addRow(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
}

CategoryEditDialog::~CategoryEditDialog()
{
    if (EditCatDlg == this) EditCatDlg = nullptr;
}

void CategoryEditDialog::setCategory(const std::string& name, const std::string& description, bool upperCase)
{
    nameFilter_->setUpperCase(upperCase);
    CatName->setText(QString::fromStdString(name));
    QString text = QString::fromStdString(description);
    text.replace("\r\n", "\n");
    CatDesc->setPlainText(text);
    CatName->setFocus();
}

std::string CategoryEditDialog::name() const
{
    return CatName->text().toStdString();
}

std::string CategoryEditDialog::description() const
{
    QString text = CatDesc->toPlainText();
    text.replace("\n", "\r\n");
    return text.toStdString();
}
