#pragma once
// The "Heatmap Scale Limits" dialog: the data range that the heat map's
// colour scale spans, a minimum and a maximum from 0 to 100 (per cent). Ok
// closes it only when the maximum is above the minimum. The heat map fills it
// before each display.

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

namespace app {

class HeatmapScaleDialog : public QDialog {
    Q_OBJECT

public:
    explicit HeatmapScaleDialog(QWidget* parent = nullptr);
    ~HeatmapScaleDialog() override;

    // "Ok": closes with DialogResult::Ok when the maximum is above the minimum; otherwise
    // the message, and the dialog stays open.
    void okClick();

    // The two values, as the heat map gives and reads them.
    void setLimits(double minimum, double maximum);
    double minimum() const;
    double maximum() const;

private:
    QDoubleSpinBox* FromXEdit = nullptr; // "Minimum value:"
    QDoubleSpinBox* ToXEdit = nullptr;   // "Maximum value:"
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace app
