#pragma once
// Controls that show an option of the session's options model: each writes
// its change into the model and shows the model's value whenever the model
// changes (without running its own change handlers again). The value a
// control is built with is the option's until the options are read. One call
// binds a control to its option for the control's lifetime:
//
//     bindOption(*sampleCheck, session.optionsModel(), &engine::Options::SampleOnly);

#include "engine/Options.h"
#include "session/OptionsModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <string>

namespace app {

namespace detail {

// `read` gives the control's value, `show` puts a value into it. The control's
// value goes into the model now and at every change of the control (`signal`);
// the model's value is shown at every change of the model, quietly, and what
// the control could not hold (a number out of its range, an entry it lacks) is
// written back as the control holds it.
template <class T, class Control, class Signal, class Read, class Show>
void bindControl(Control& control, Signal signal, session::OptionsModel& model, T engine::Options::*option, Read read,
                 Show show)
{
    model.set(option, read());
    QObject::connect(&model, &session::OptionsModel::changed, &control, [&model, &control, option, read, show] {
        if (read() == model.get(option)) return;
        {
            const QSignalBlocker quiet(&control);
            show(model.get(option));
        }
        model.set(option, read());
    });
    QObject::connect(&control, signal, &model, [&model, option, read] { model.set(option, read()); });
}

} // namespace detail

// A check box, or a radio button that is on when the option is true. For a
// pair of radio buttons, bind the one that stands for true; the other follows
// through its group.
inline void bindOption(QAbstractButton& button, session::OptionsModel& model, bool engine::Options::*option)
{
    detail::bindControl(
        button, &QAbstractButton::toggled, model, option, [&button] { return button.isChecked(); },
        [&button](bool on) { button.setChecked(on); });
}

// A pair of radio buttons: `on` stands for true, `off` for false.
inline void bindOption(QAbstractButton& on, QAbstractButton& off, session::OptionsModel& model,
                       bool engine::Options::*option)
{
    detail::bindControl(
        on, &QAbstractButton::toggled, model, option, [&on] { return on.isChecked(); },
        [&on, &off](bool v) {
            const QSignalBlocker quiet(&off);
            (v ? on : off).setChecked(true);
        });
}

inline void bindOption(QSpinBox& spin, session::OptionsModel& model, int engine::Options::*option)
{
    detail::bindControl(
        spin, &QSpinBox::valueChanged, model, option, [&spin] { return spin.value(); },
        [&spin](int v) { spin.setValue(v); });
}

inline void bindOption(QLineEdit& edit, session::OptionsModel& model, std::string engine::Options::*option)
{
    detail::bindControl(
        edit, &QLineEdit::textChanged, model, option, [&edit] { return edit.text().toStdString(); },
        [&edit](const std::string& text) { edit.setText(QString::fromStdString(text)); });
}

// A drop-down list whose option is the index of its entry (-1 none).
inline void bindOptionIndex(QComboBox& combo, session::OptionsModel& model, int engine::Options::*option)
{
    detail::bindControl(
        combo, &QComboBox::currentIndexChanged, model, option, [&combo] { return combo.currentIndex(); },
        [&combo](int index) { combo.setCurrentIndex(index); });
}

// A drop-down list whose option is the number its entry stands for (its item
// data; -1 none). A number no entry stands for chooses none.
inline void bindOptionChoice(QComboBox& combo, session::OptionsModel& model, int engine::Options::*option)
{
    detail::bindControl(
        combo, &QComboBox::currentIndexChanged, model, option,
        [&combo] { return combo.currentIndex() < 0 ? -1 : combo.currentData().toInt(); },
        [&combo](int choice) { combo.setCurrentIndex(combo.findData(choice)); });
}

} // namespace app
