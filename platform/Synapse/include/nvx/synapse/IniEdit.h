#pragma once
// Editing single keys of INI texts in place: the key lines change, every other byte stays.
// Keys and sections compare without regard to case and surrounding blanks; a key line keeps the
// key as the file writes it. New lines take the text's own line end (CR LF when it has none).
#include <string>

namespace nvx::synapse {

// Sets every line of `key` that the text has, in whatever section; adds nothing.
std::string SetExistingKey(const std::string& text, const std::string& key, const std::string& value);

// Sets every line of `key`, in whatever section it stands. Without one, the line is added at the
// end (an empty text becomes a "[emptySection]" head and the line).
std::string SetKeyInAnySection(const std::string& text, const std::string& key, const std::string& value,
                               const std::string& emptySection);

// Sets the key in the first section of that name: its lines there change; without one the line is
// added directly under the section head; without the section, the section and the line are
// added at the end.
std::string SetKeyInSection(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value);

}  // namespace nvx::synapse
