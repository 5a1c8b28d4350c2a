#ifndef GL_DRAW_CALLBACK_H
#define GL_DRAW_CALLBACK_H

// Draws the triangles of a triangle walk (concave shapes, the fluid
// surface) in immediate-mode OpenGL, in whatever frame the current
// model-view matrix sets up. Solid triangles are sent in both windings, so
// that they show from either side when back faces are culled; no normal is
// sent, so they are lit with the current normal.

#include "collision/shapes/kxTriangleCallback.h"

class GlDrawcallback : public kxTriangleCallback
{
public:
	// True: each triangle as three lines, p0-p1 red, p2-p1 green, p2-p0 blue.
	bool m_wireframe;

	GlDrawcallback() : m_wireframe(false) {}

	void processTriangle(kxVector3* triangle, int partId, int triangleIndex) override;
};

#endif
