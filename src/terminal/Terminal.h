#pragma once
// The data terminal's engine state that the main window's start-up, shutdown and serial data
// routing reach.
#include <cstdint>
#include <string>

namespace Terminal {

// The terminal's data mode.
enum DataMode : int64_t { CW = 0, RTTY = 1, PSK31 = 2 };

// Milliseconds after which an idle transmission is stopped.
inline uint32_t m_dwIdleTimeout = 3000;
// Style of the terminal text: "Regular", "Bold", "Italic" or "Bold Italic".
inline std::string m_termStyle;
// Text-buffer report text received and not yet parsed.
inline std::string m_TBdata;
// Received text not yet shown.
inline std::string m_strOutput;

// Parses the complete ";"-ended reports of m_TBdata (an incomplete last one stays there) and
// leaves the text to show in m_strOutput.
void processTBdata();
// Shows m_strOutput in the receive area and empties it.
void Match();

}  // namespace Terminal
