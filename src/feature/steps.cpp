/*
 * Keeps the program's steps in a map by name and checks them against the list of names the program
 * runs. Lookup and running tolerate an unfilled name silently, so requireExactly is what turns a
 * forgotten or mistyped name into an error.
 */
#include "feature/steps.h"

#include <algorithm>

namespace soltara::feature {
namespace {

void append(std::string& list, std::string_view name)
{
    list += list.empty() ? "" : ", ";
    list += name;
}

}  // namespace

void Steps::add(std::string_view name, Step step)
{
    // emplace leaves the first step in place when the name is taken, so the duplicate changes
    // nothing before the throw.
    if (!steps_.emplace(std::string(name), std::move(step)).second) {
        throw std::logic_error("step added twice: " + std::string(name));
    }
}

void Steps::replace(std::string_view name, Step step)
{
    const auto at = steps_.find(name);
    if (at == steps_.end()) {
        throw std::logic_error("no step to replace: " + std::string(name));
    }
    at->second = std::move(step);
}

const Steps::Step& Steps::find(std::string_view name) const
{
    // Static, so the returned reference stays valid when nothing is found.
    static const Step none;
    const auto at = steps_.find(name);
    return at == steps_.end() ? none : at->second;
}

void Steps::run(std::string_view name) const
{
    if (const Step& step = find(name)) {
        step();
    }
}

void Steps::requireExactly(std::span<const std::string_view> needed) const
{
    std::string missing;
    for (const std::string_view name : needed) {
        // A name added with an empty function counts as missing too.
        if (!find(name)) {
            append(missing, name);
        }
    }
    std::string unused;
    for (const auto& [name, step] : steps_) {
        if (std::find(needed.begin(), needed.end(), name) == needed.end()) {
            append(unused, name);
        }
    }
    // Both lists go into one message, such as "step not added: A, B; step added but never run: C".
    std::string message;
    if (!missing.empty()) {
        message = "step not added: " + missing;
    }
    if (!unused.empty()) {
        message += (message.empty() ? "" : "; ") + std::string("step added but never run: ") + unused;
    }
    if (!message.empty()) {
        throw MissingStepError(message);
    }
}

}  // namespace soltara::feature
