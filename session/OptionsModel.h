#pragma once
// The options of the run as the session holds them: the values every run reads
// (the count, the filters, the KWIC list, the phrase finder) and the one place
// a control writes the user's choice into. Each change is told (`changed`), so
// that a control shows the value the model holds whoever set it: the user in
// another control, a run that unticked a switch, or an options file read.
//
// An option is named by its member of engine::Options, so that its type is
// the member's: set(&engine::Options::SkipSize, 17). A new option is a member
// of engine::Options with its key in the options file (engine/Settings.cpp);
// a control shows it with one bind call (app/common/OptionControls.h).

#include "engine/Options.h"

#include <QObject>

#include <utility>

namespace session {

class OptionsModel : public QObject {
    Q_OBJECT

public:
    // `values` (the settings' options) outlives the model.
    explicit OptionsModel(engine::Options& values, QObject* parent = nullptr);

    const engine::Options& values() const { return values_; }
    template <class T>
    const T& get(T engine::Options::*option) const
    {
        return values_.*option;
    }
    // One option set; `changed` is told when its value differs.
    template <class T, class V>
    void set(T engine::Options::*option, V&& value)
    {
        if (values_.*option == value) return;
        values_.*option = std::forward<V>(value);
        emit changed();
    }
    // Options were put in place by other means (an options file read, a run
    // that changed them): told as one change.
    void changedElsewhere() { emit changed(); }

signals:
    void changed();

private:
    engine::Options& values_;
};

} // namespace session
