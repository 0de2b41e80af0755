/*
 * Builds the scale-limits dialog with two spin boxes that hold 0..100 at two decimals, and checks
 * them on Ok. setLimits rounds incoming values before loading them, minimum and maximum read the
 * boxes back, and Cancel closes with DialogResult::Cancel without any check.
 */
#include "app/heatmap/HeatmapScaleDialog.h"
#include "app/common/DialogResult.h"

#include "platform/Prompter.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace app {

HeatmapScaleDialog::HeatmapScaleDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("HeatmapScaleDlg");
    setWindowTitle("Heatmap Scale Limits");
    auto* grid = new QGridLayout(this);
    // Both fields share range, decimals and an object name set from `name`.
    const auto edit = [this](const char* name) {
        auto* e = new QDoubleSpinBox(this);
        e->setObjectName(name);
        e->setRange(0, 100); // no negative numbers, at most 100
        e->setDecimals(2);
        return e;
    };
    FromXEdit = edit("FromXEdit");
    ToXEdit = edit("ToXEdit");
    grid->addWidget(new QLabel("Minimum value:", this), 0, 0);
    grid->addWidget(FromXEdit, 0, 1);
    grid->addWidget(new QLabel("Maximum value:", this), 1, 0);
    grid->addWidget(ToXEdit, 1, 1);
    OkBtn = new QPushButton("Ok", this);
    OkBtn->setObjectName("ElPopupButton1");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OkBtn, &QPushButton::clicked, this, &HeatmapScaleDialog::okClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    resize(245, 71);
}

HeatmapScaleDialog::~HeatmapScaleDialog() = default;

void HeatmapScaleDialog::setLimits(double minimum, double maximum)
{
    // The fields take what the map shows, two decimals, within 0..100.
    FromXEdit->setValue(std::round(minimum * 100) / 100);
    ToXEdit->setValue(std::round(maximum * 100) / 100);
}

double HeatmapScaleDialog::minimum() const { return FromXEdit->value(); }
double HeatmapScaleDialog::maximum() const { return ToXEdit->value(); }

void HeatmapScaleDialog::okClick()
{
    // Equal values are rejected as well; the warning leaves the dialog open.
    if (ToXEdit->value() > FromXEdit->value()) {
        finish(*this, DialogResult::Ok);
        return;
    }
    platform::prompter().warning("The minimum value must be lower than the maximum value");
}

} // namespace app
