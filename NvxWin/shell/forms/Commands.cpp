/*
 * Keeps one handler per LaterCommand in a process-wide map; SetCommandHandler installs or removes
 * one, and RunLaterCommand calls it with the main window, throwing logic_error when none is set.
 */
#include "nvxwin/forms/Commands.h"

#include <map>
#include <stdexcept>
#include <string>

namespace nvxwin {
namespace {

std::map<LaterCommand, CommandHandler>& Handlers() {
    static std::map<LaterCommand, CommandHandler> handlers;
    return handlers;
}

}  // namespace

void SetCommandHandler(LaterCommand command, CommandHandler handler) {
    // An empty handler erases the entry, so RunLaterCommand then throws.
    if (handler)
        Handlers()[command] = std::move(handler);
    else
        Handlers().erase(command);
}

void RunLaterCommand(LaterCommand command, frmMain& main) {
    const auto found = Handlers().find(command);
    if (found == Handlers().end())
        throw std::logic_error("Command " + std::to_string(static_cast<int>(command)) + " has no handler.");
    const CommandHandler handler = found->second;  // a handler may replace itself
    handler(main);
}

}  // namespace nvxwin
