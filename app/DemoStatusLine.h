#ifndef DEMO_STATUS_LINE_H
#define DEMO_STATUS_LINE_H

// The demo's one-line status: fields added in order and shown joined by
// " | ". A field is one printf-style format with its arguments, so that a new
// field is one add() call.

#include <string>

class DemoStatusLine
{
public:
	void clear() { m_text.clear(); }
	void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
	const std::string& text() const { return m_text; }

private:
	std::string m_text;
};

#endif
