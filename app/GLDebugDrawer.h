#ifndef GL_DEBUG_DRAWER_H
#define GL_DEBUG_DRAWER_H

// Debug drawing in immediate-mode OpenGL: lines, solid spheres and triangles
// in world space, contact normals, and warnings on standard output. Shapes
// without an override here are reduced to lines by kxIDebugDraw.

#include "foundation/kxIDebugDraw.h"

class GLDebugDrawer : public kxIDebugDraw
{
	int m_debugMode;

public:
	GLDebugDrawer();

	using kxIDebugDraw::drawBox;
	using kxIDebugDraw::drawSphere;
	using kxIDebugDraw::drawTriangle;

	void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& fromColor,
				  const kxVector3& toColor) override;
	void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& color) override;

	// Solid, lit sphere of quad strips.
	void drawSphere(const kxVector3& p, kxScalar radius, const kxVector3& color) override;

	void drawTriangle(const kxVector3& a, const kxVector3& b, const kxVector3& c, const kxVector3& color,
					  kxScalar alpha) override;

	// A unit-length line along the normal; the distance is not shown.
	void drawContactPoint(const kxVector3& pointOnB, const kxVector3& normalOnB, kxScalar distance, int lifeTime,
						  const kxVector3& color) override;

	// The text and a newline on standard output.
	void reportErrorWarning(const char* warningString) override;

	// Moves the raster position to the location; the text itself is not drawn.
	void draw3dText(const kxVector3& location, const char* textString) override;

	void setDebugMode(int debugMode) override;
	int getDebugMode() const override { return m_debugMode; }

	// Sets the colour only.
	void drawBox(const kxVector3& boxMin, const kxVector3& boxMax, const kxVector3& color, kxScalar alpha);
};

#endif
