#pragma once
// The "List of hits" dialog of the heat map: the per-case entries of the
// selected keywords in the selected columns, one row each (record number,
// keyword, crossed value, text field), the text of the chosen hit's record
// and field with the keywords highlighted, and the value of any other field
// of the data table as an added column. Reading a record's text never moves
// the data table's current record.

#include "analysis/CrosstabBuilder.h"
#include "analysis/HeatMap.h"
#include "engine/Options.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QComboBox;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QToolButton;

namespace engine {
class VariableInfos;
}
namespace platform {
class DbfTable;
}
namespace app {
class PrintSave;
}

struct HitListSource {
    std::vector<analysis::HitLine> hits;
    std::vector<std::string> keywords; // highlighted in the record text
    analysis::CrossKind kind = analysis::CrossKind::Variable;
    std::string crossWithText;
    platform::DbfTable* dataTable = nullptr;
    engine::Options options;
    std::vector<std::string> textFields;
    const engine::VariableInfos* variables = nullptr;
    app::PrintSave* printSave = nullptr;
    std::filesystem::path globalIni;
};

class HitListDialog : public QDialog {
    Q_OBJECT

public:
    explicit HitListDialog(HitListSource source, QWidget* parent = nullptr);
    ~HitListDialog() override;

    // Reads the settings ("Hit", "Hit State", "Hit var").
    void Initialize();
    void AddVarChange();
    // Shows the record text of a row.
    void HitGridSelectCell(int row);
    void SaveBtnClick();
    void PrintBtnClick();

    // The text of field `field` of record `record`, the data table's current
    // record left where it was.
    std::string RecordText(std::int64_t record, const std::string& field) const;

    bool addedTextLike() const { return textLike_; }
    bool addedMemoLike() const { return memoLike_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitMemoColumn();
    void writeSettings();

    HitListSource source_;
    bool textLike_ = false;
    bool memoLike_ = false;
    int gridFilter_ = 1;

    QComboBox* AddVar = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QTableWidget* HitGrid = nullptr;
    QSplitter* textSplitter = nullptr;
    QPlainTextEdit* FMemo2 = nullptr;
};
