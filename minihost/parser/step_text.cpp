/*
 * Holds one step at a time in a single static object; setStepText replaces all three values, and
 * the string getters return references into it, so they show the newest step.
 */
#include "minihost/parser/step_text.h"

namespace minihost {
namespace {
struct StepText {
    std::string text;
    int firstLine = 1;
    std::string procedure;
};
StepText& state() {
    static StepText s;
    return s;
}
}  // namespace

void setStepText(std::string text, int firstLine, std::string procedureName) {
    state().text = std::move(text);
    state().firstLine = firstLine;
    state().procedure = std::move(procedureName);
}
const std::string& stepText() { return state().text; }
int stepFirstLine() { return state().firstLine; }
const std::string& stepProcedureName() { return state().procedure; }

}  // namespace minihost
