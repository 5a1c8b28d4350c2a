/*
 * Formats a field into a fixed buffer and appends it to the text, after a separator unless the
 * text is empty.
 */
#include "app/DemoStatusLine.h"

#include <cstdarg>
#include <cstdio>

namespace
{
const char* const kSeparator = " | ";
// Longest field kept; longer ones are cut.
const int kMaxFieldLength = 160;
}  // namespace

void DemoStatusLine::add(const char* format, ...)
{
	char field[kMaxFieldLength];
	va_list args;
	va_start(args, format);
	// At most 159 characters fit before the terminating null.
	vsnprintf(field, sizeof(field), format, args);
	va_end(args);
	if (!m_text.empty())
		m_text += kSeparator;
	m_text += field;
}
