/*
 * Binds the model to the session's options, held by reference rather than copied.
 */
#include "session/OptionsModel.h"

namespace session {

OptionsModel::OptionsModel(engine::Options& values, QObject* parent) : QObject(parent), values_(values) {}

} // namespace session
