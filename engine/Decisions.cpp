/*
 * DecisionLog records every message and question it receives as an entry of kind, caption and text
 * in shown. It answers confirm and allowOverlaps by taking the front of its scripted queues, and
 * answers no or Ignore once a queue is empty. texts, count and lastText read the record back.
 */
#include "engine/Decisions.h"

namespace engine {

void DecisionLog::error(const std::string& text) { shown.push_back({"error", "Error", text}); }

void DecisionLog::information(const std::string& text, const std::string& caption)
{
    shown.push_back({"information", caption, text});
}

void DecisionLog::warning(const std::string& text) { shown.push_back({"warning", "Warning", text}); }

bool DecisionLog::confirm(const std::string& text)
{
    // The question is recorded before the queue is consulted, so it appears in shown even when no
    // scripted answer is left.
    shown.push_back({"confirm", "Confirm", text});
    if (confirmations.empty()) return false;
    const bool yes = confirmations.front();
    confirmations.pop_front();
    return yes;
}

OverlapAnswer DecisionLog::allowOverlaps(const std::string& question)
{
    shown.push_back({"overlaps", "Warning", question});
    if (overlapAnswers.empty()) return OverlapAnswer::Ignore;
    const OverlapAnswer a = overlapAnswers.front();
    overlapAnswers.pop_front();
    return a;
}

std::vector<std::string> DecisionLog::texts(const std::string& kind) const
{
    std::vector<std::string> out;
    for (const Entry& e : shown)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

int DecisionLog::count(const std::string& kind) const { return static_cast<int>(texts(kind).size()); }

std::string DecisionLog::lastText() const { return shown.empty() ? std::string() : shown.back().text; }

} // namespace engine
