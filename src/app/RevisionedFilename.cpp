#include "app/RevisionedFilename.h"

namespace RevisionedFilename {

std::string GetFileName() { return m_strpath; }

std::string GetFileNameWithoutExtension() {
    const size_t dot = m_strpath.find('.');
    return dot == std::string::npos ? m_strpath : m_strpath.substr(0, dot);
}

double GetRevision() {
    const std::string stem = GetFileNameWithoutExtension();
    const size_t first = stem.find_first_of("0123456789");
    // A name without digits, or one that starts with its digits, carries no family prefix.
    if (first == std::string::npos || first == 0) return 0;
    double value = 0;
    for (size_t i = first; i < stem.size() && stem[i] >= '0' && stem[i] <= '9'; ++i)
        value = value * 10 + (stem[i] - '0');
    return value;
}

}  // namespace RevisionedFilename
