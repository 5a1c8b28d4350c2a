#ifndef KX_RECORDING_DEBUG_DRAW_H
#define KX_RECORDING_DEBUG_DRAW_H

// A debug drawer that draws nothing and records every call that reaches the
// abstract operations: lines (after the shape helpers reduced themselves to
// lines), contact points, 3D text and warnings. Lets debug output be checked
// without a window.

#include <string>

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxIDebugDraw.h"

class kxRecordingDebugDraw : public kxIDebugDraw
{
public:
	struct Line
	{
		kxVector3 from;
		kxVector3 to;
		kxVector3 color;
	};
	struct ContactPoint
	{
		kxVector3 pointOnB;
		kxVector3 normalOnB;
		kxScalar distance;
		int lifeTime;
		kxVector3 color;
	};
	struct Text
	{
		kxVector3 location;
		std::string text;
	};

	explicit kxRecordingDebugDraw(int debugMode = 0) : m_debugMode(debugMode) {}

	using kxIDebugDraw::drawLine;
	void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& color) override;
	void drawContactPoint(const kxVector3& PointOnB, const kxVector3& normalOnB, kxScalar distance, int lifeTime,
						  const kxVector3& color) override;
	void reportErrorWarning(const char* warningString) override;
	void draw3dText(const kxVector3& location, const char* textString) override;
	void setDebugMode(int debugMode) override { m_debugMode = debugMode; }
	int getDebugMode() const override { return m_debugMode; }

	const kxAlignedObjectArray<Line>& lines() const { return m_lines; }
	const kxAlignedObjectArray<ContactPoint>& contactPoints() const { return m_contactPoints; }
	const kxAlignedObjectArray<Text>& texts() const { return m_texts; }
	const kxAlignedObjectArray<std::string>& warnings() const { return m_warnings; }

	int lineCount() const { return m_lines.size(); }
	int contactPointCount() const { return m_contactPoints.size(); }
	int textCount() const { return m_texts.size(); }
	int warningCount() const { return m_warnings.size(); }

	// Forgets everything recorded; the debug mode is kept.
	void clear();

private:
	int m_debugMode;
	kxAlignedObjectArray<Line> m_lines;
	kxAlignedObjectArray<ContactPoint> m_contactPoints;
	kxAlignedObjectArray<Text> m_texts;
	kxAlignedObjectArray<std::string> m_warnings;
};

#endif
