#ifndef GL_SHAPE_DRAWER_H
#define GL_SHAPE_DRAWER_H

// Draws collision shapes in immediate-mode OpenGL: lit (optionally
// checker-textured) solids for the scene passes and the side quads of
// stencil shadow volumes.
//
// Every matrix argument m is a column-major 4 x 4 OpenGL matrix placing the
// shape in the world; everything drawn under it is in the shape's local
// frame. Bounds arguments are the box handed to the triangle walks of
// concave shapes, in that same local frame.
//
// A convex shape that needs its hull (for drawing or for shadows) gets a
// cache, built once and found again through the shape's user pointer, so
// shapes drawn here must leave their user pointer to the drawer. The caches
// belong to the drawer and live until it is destroyed (or handed to another
// drawer with takeCachesFrom), even when their shape is deleted earlier.
//
// Triangles are emitted counter-clockwise seen from outside, with outward
// normals, so that culling of back faces and the two-sided stencil count
// of the shadow volumes work.

#include "collision/shapes/kxShapeHull.h"
#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

class kxCollisionShape;
class kxConvexShape;

class GL_ShapeDrawer
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// The hull of one convex shape and its edges, for silhouette detection.
	struct ShapeCache
	{
		KX_DECLARE_ALIGNED_ALLOCATOR()

		// An edge between two hull triangles: n[k] is the outward normal of
		// the triangle that saw it k-th; v[0] -> v[1] runs along the winding
		// of the first of them. An edge that only one triangle uses keeps the
		// reversed normal as n[1].
		struct Edge
		{
			kxVector3 n[2];
			int v[2];
		};

		explicit ShapeCache(const kxConvexShape* shape) : m_shapehull(shape) {}

		kxShapeHull m_shapehull;
		kxAlignedObjectArray<Edge> m_edges;
	};

protected:
	kxAlignedObjectArray<ShapeCache*> m_shapecaches;
	unsigned int m_texturehandle;  // OpenGL name of the checker texture
	bool m_textureenabled;
	bool m_textureinitialized;  // the checker texture exists
	int m_shadowCasters;        // shadows drawn since resetShadowCasterCount
	int m_scenePass;            // the scene pass being drawn: 0 lit, 1 shadow volumes, 2 darkened

	// The shape's hull cache, built on first use.
	ShapeCache* cache(const kxConvexShape* shape);

	// Creates the checker texture on first use while texturing is enabled,
	// sets up texture-coordinate generation, enables colour material, binds
	// or disables texturing and sets the colour.
	void applyTextureAndColor(const kxVector3& color);

	// Draws the cached hull of the shape as lit triangles.
	void drawHull(const kxConvexShape* shape);

	// Hands a concave shape's triangles in [aabbMin, aabbMax] to a
	// GlDrawcallback.
	static void drawConcaveTriangles(const kxCollisionShape* shape, bool wireframe, const kxVector3& aabbMin,
									 const kxVector3& aabbMax);

public:
	// Object-space scale of the generated checker texture coordinates (one
	// texture repeat per 40 units), kept in the texture matrix.
	static constexpr float kTextureScale = 0.025f;
	// The darkened pass draws every shape in this fraction of its colour.
	static constexpr float kDarkenedShade = 0.3f;

	GL_ShapeDrawer();
	virtual ~GL_ShapeDrawer();

	// Draws the shape lit; bit DRAW_WIREFRAME of debugMode suppresses the
	// solids, FAST_WIREFRAME draws boxes as their twelve edges (world space).
	virtual void drawOpenGL(kxScalar* m, const kxCollisionShape* shape, const kxVector3& color, int debugMode,
							const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax);
	// Draws the shadow-volume sides of the shape for a light travelling
	// along extrusion (shape's local frame; its length is how far the volume
	// reaches). Concave shapes close their volumes with their own triangles.
	// Every convex or concave shape drawn counts as a shadow caster.
	virtual void drawShadow(kxScalar* m, const kxVector3& extrusion, const kxCollisionShape* shape,
							const kxVector3& worldBoundsMin, const kxVector3& worldBoundsMax);

	// The scene pass the next draw calls belong to (set by the application's
	// scene drawing; 0 until then): a drawer that picks colours of its own
	// darkens them by kDarkenedShade in pass 2.
	void setScenePass(int pass) { m_scenePass = pass; }

	// Shadow casters drawn by drawShadow since the last reset: none means
	// the shadow volumes left the stencil buffer as it was.
	void resetShadowCasterCount() { m_shadowCasters = 0; }
	int getShadowCasterCount() const { return m_shadowCasters; }

	bool enableTexture(bool enable)
	{
		const bool previous = m_textureenabled;
		m_textureenabled = enable;
		return previous;
	}
	bool hasTextureEnabled() const { return m_textureenabled; }

	// Takes over the other drawer's hull caches, so that the shapes' user
	// pointers stay valid when that drawer is deleted.
	void takeCachesFrom(GL_ShapeDrawer& other);

	int getNumShapeCaches() const { return m_shapecaches.size(); }
	bool isTextureInitialized() const { return m_textureinitialized; }
	unsigned int getTextureHandle() const { return m_texturehandle; }

	// Closed cylinder of the given radius around the up axis (0 x, 1 y, 2 z),
	// from -halfHeight to +halfHeight.
	static void drawCylinder(float radius, float halfHeight, int upAxis);
	// Sphere of radius r around the origin from latitude bands of longs quads
	// each (see glDrawSphereBands), counter-clockwise seen from outside.
	static void drawSphere(kxScalar r, int lats, int longs);
};

#endif
