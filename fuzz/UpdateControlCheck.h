#pragma once
// The check of the update control file (the fuzz target "updatecontrol"):
// a control file parses or is refused with a reason, and the name its
// download would be saved under is safe: not empty, at most 200 bytes of
// UTF-8, no leading dot, no slash or backslash, no control or format
// character; a numbered free name ("name (2).ext") is so as well and stays
// in the download folder.

#include "fuzz/Checks.h"
#include "session/UpdateCheckRules.h"

#include <QString>

namespace fuzzcheck {

inline void requireSafeName(const QString& name)
{
    require(!name.isEmpty(), "an empty download name");
    require(name.toUtf8().size() <= 200, "a download name longer than 200 bytes");
    require(!name.startsWith('.'), "a download name with a leading dot: " + name.toStdString());
    require(name.trimmed() == name, "a download name with blanks at an end");
    for (const char32_t c : name.toUcs4()) {
        require(c != '/' && c != '\\', "a slash in a download name");
        const auto category = QChar::category(c);
        require(category != QChar::Other_Control && category != QChar::Other_Format &&
                    category != QChar::Other_Surrogate,
                "a control or format character in a download name: " + name.toStdString());
    }
}

inline void checkUpdateControl(std::string_view data)
{
    const auto parsed = session::parseUpdateControl(QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    if (const auto* why = std::get_if<QString>(&parsed)) {
        require(!why->isEmpty(), "a control file refused without a reason");
        return;
    }
    const session::UpdateControl& control = std::get<session::UpdateControl>(parsed);
    require(control.sha256.size() == 32, "a checksum that is not 32 bytes");
    require(control.size >= -1, "a negative size");
    // As the download resolves it against the control file's address.
    const QUrl download = QUrl("https://example.org/updates/control.inf").resolved(control.download);
    const QString name = session::updateFileName(download);
    requireSafeName(name);
    // Numbered names are made in a folder that does not exist: every name is free.
    const fs::path folder = "/nonexistent-lexitrak-folder/downloads";
    const fs::path saved = session::freeFileName(folder, name);
    require(saved.parent_path() == folder && saved.filename().string() == name.toStdString(),
            "the saved name is not the download name in the download folder");
}

} // namespace fuzzcheck
