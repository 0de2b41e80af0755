#pragma once
// The forms that live for the whole run, created by the program block after
// the main window, in a fixed order. A form whose own window is not built yet
// is a small placeholder dialog that carries its name and caption, so that
// every command that opens it finds it.

#include <QDialog>
#include <QPointer>

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct FormSpec {
    const char* name;    // the global instance's name (objectName)
    const char* caption;
};

// The long-lived forms in the order they are created.
const std::vector<FormSpec>& longLivedForms();

class PlaceholderForm : public QDialog {
    Q_OBJECT

public:
    PlaceholderForm(const FormSpec& spec, QWidget* owner);
};

class ProgramForms {
public:
    // Creates every form of longLivedForms(), owned by `owner` (the main window).
    explicit ProgramForms(QWidget* owner);
    // The form of that name; nullptr when there is none.
    QDialog* find(std::string_view name) const;
    std::vector<QDialog*> all() const;

private:
    std::vector<QPointer<QDialog>> forms_;
};

} // namespace app
