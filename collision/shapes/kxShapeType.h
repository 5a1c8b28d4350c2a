#ifndef KX_SHAPE_TYPE_H
#define KX_SHAPE_TYPE_H

// Shape-type numbers. Every collision shape stores one of these in
// m_shapeType; broadphase proxies carry it too, and the dispatcher picks a
// pair algorithm from a table indexed by two of them. The numeric values are
// fixed: the group bounds below decide what the predicates answer, and
// values without a class are kept free so the table layout never shifts.
enum kxShapeType
{
	// Polyhedral convex kinds: 0 .. 6.
	SHAPE_BOX = 0,
	SHAPE_TRIANGLE = 1,
	SHAPE_IMPLICIT_CONVEX_START = 7,
	// Implicit convex kinds.
	SHAPE_SPHERE = 8,
	SHAPE_MULTI_SPHERE = 9,
	SHAPE_CAPSULE = 10,
	SHAPE_CONE = 11,
	SHAPE_CYLINDER = 13,
	// Concave kinds lie strictly between the two bounds.
	SHAPE_CONCAVE_START = 20,
	SHAPE_TRIANGLE_MESH = 21,
	SHAPE_STATIC_PLANE = 28,
	// A fluid's ground as triangles, seen by sweeps only; never given to a
	// collision object.
	SHAPE_HF_FLUID_GROUND = 29,
	SHAPE_CONCAVE_END = 30,
	SHAPE_COMPOUND = 31,
	// Fluid kinds: neither convex nor concave for the predicates; only the
	// fluid collision configuration gives them algorithms.
	SHAPE_HF_FLUID = 33,
	SHAPE_HF_FLUID_BUOYANT_CONVEX = 34,
	// Written by the base constructors until a concrete shape sets its own.
	SHAPE_INVALID = 35,
	// Number of shape-type values (side of the dispatcher's table).
	SHAPE_NUM_TYPES = 36
};

// Group predicates on a shape-type value.
inline bool kxIsPolyhedralType(int shapeType) { return shapeType < SHAPE_IMPLICIT_CONVEX_START; }
inline bool kxIsConvexType(int shapeType) { return shapeType < SHAPE_CONCAVE_START; }
inline bool kxIsConcaveType(int shapeType) { return shapeType > SHAPE_CONCAVE_START && shapeType < SHAPE_CONCAVE_END; }
inline bool kxIsCompoundType(int shapeType) { return shapeType == SHAPE_COMPOUND; }
inline bool kxIsInfiniteType(int shapeType) { return shapeType == SHAPE_STATIC_PLANE; }

#endif
