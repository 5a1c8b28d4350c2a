/*
 * Appends each call to the array for its kind, in call order, until clear empties all four.
 */
#include "foundation/kxRecordingDebugDraw.h"

void kxRecordingDebugDraw::drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& color)
{
	m_lines.push_back(Line{from, to, color});
}

void kxRecordingDebugDraw::drawContactPoint(const kxVector3& PointOnB, const kxVector3& normalOnB, kxScalar distance,
											int lifeTime, const kxVector3& color)
{
	m_contactPoints.push_back(ContactPoint{PointOnB, normalOnB, distance, lifeTime, color});
}

// The text is copied into a std::string, so the pointer may expire after the call but must not be
// null.
void kxRecordingDebugDraw::reportErrorWarning(const char* warningString) { m_warnings.push_back(warningString); }

void kxRecordingDebugDraw::draw3dText(const kxVector3& location, const char* textString)
{
	m_texts.push_back(Text{location, textString});
}

void kxRecordingDebugDraw::clear()
{
	m_lines.clear();
	m_contactPoints.clear();
	m_texts.clear();
	m_warnings.clear();
}
