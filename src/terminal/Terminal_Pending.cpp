// Placeholders until the terminal engine is built: received text is dropped.
#include "terminal/Terminal.h"

namespace Terminal {

void processTBdata() { m_TBdata.clear(); }

void Match() { m_strOutput.clear(); }

}  // namespace Terminal
