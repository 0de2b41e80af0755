#pragma once
// Drop-down lists whose entries carry the choice they stand for as item data:
// the code asks which choice is current instead of reading an entry's caption
// or counting positions, so a caption may change or an entry move without the
// choices changing meaning.

#include <QComboBox>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace app {

// Adds an entry captioned `caption` standing for `choice`.
template <typename Choice>
void addChoice(QComboBox& combo, const QString& caption, Choice choice)
{
    combo.addItem(caption, QVariant(static_cast<int>(choice)));
}

// Adds the entries in order.
template <typename Choice>
void addChoices(QComboBox& combo, std::initializer_list<std::pair<const char*, Choice>> entries)
{
    for (const auto& [caption, choice] : entries) addChoice(combo, QString::fromUtf8(caption), choice);
}

// The current entry's choice; `none` when no entry is current or the entry
// stands for no choice.
template <typename Choice>
Choice currentChoice(const QComboBox& combo, Choice none)
{
    const QVariant data = combo.currentData();
    return data.isValid() ? static_cast<Choice>(data.toInt()) : none;
}

// Makes the entry standing for `choice` current; false (and the list as it
// was) when no entry stands for it.
template <typename Choice>
bool setCurrentChoice(QComboBox& combo, Choice choice)
{
    const int at = combo.findData(QVariant(static_cast<int>(choice)));
    if (at >= 0) combo.setCurrentIndex(at);
    return at >= 0;
}

// Lists of names (fields, keywords) after an entry that stands for none of
// them ("<none>", all categories): each name's entry carries its name.
inline void addName(QComboBox& combo, const QString& name) { combo.addItem(name, QVariant(name)); }

// The chosen name; empty when no entry or the entry for none is current.
inline QString currentName(const QComboBox& combo) { return combo.currentData().toString(); }

} // namespace app
