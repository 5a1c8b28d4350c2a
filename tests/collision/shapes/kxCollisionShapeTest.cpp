// Snapshot records of the shapes, read back from a written snapshot.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "collision/shapes/kxBoxShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/shapes/kxTriangleShape.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSnapshotReader.h"

namespace
{
// Writes one shape as the only chunk of a snapshot.
class ShapeSnapshot
{
public:
	// The name is registered after startSerialization and before the shape is written, because the
	// shape's record refers to its name. Parsing also happens here, so a test has to check m_ok
	// before it reads any chunk.
	explicit ShapeSnapshot(const kxCollisionShape& shape, const char* name = nullptr) : m_serializer(1 << 16)
	{
		m_serializer.startSerialization();
		if (name)
			m_serializer.registerNameForPointer(&shape, name);
		shape.serializeSingleShape(&m_serializer);
		m_serializer.finishSerialization();
		m_ok = m_reader.parse(m_serializer.getBufferPointer(), m_serializer.getCurrentBufferSize());
	}

	bool m_ok;
	// Owns the buffer that m_reader parses. Being a member declared before the reader, it is also
	// destroyed after it.
	kxDefaultSerializer m_serializer;
	kxSnapshotReader m_reader;
};

// Copies the bytes instead of casting the pointer, so the chunk data needs no particular
// alignment. Record must be trivially copyable, and the chunk must hold at least sizeof(Record)
// bytes.
template <class Record>
Record readRecord(const kxSnapshotReader& reader, int chunk)
{
	Record r;
	std::memcpy(&r, reader.getChunkData(chunk), sizeof(Record));
	return r;
}

void expectFloats(const kxVector3FloatData& v, float x, float y, float z)
{
	EXPECT_FLOAT_EQ(v.m_floats[0], x);
	EXPECT_FLOAT_EQ(v.m_floats[1], y);
	EXPECT_FLOAT_EQ(v.m_floats[2], z);
	// The fourth component carries no coordinate but is still expected to be written as exactly
	// zero.
	EXPECT_EQ(v.m_floats[3], 0.0f);
}
}  // namespace

TEST(kxCollisionShape, ConvexPrimitivesWriteTheirInternalRecord)
{
	kxBoxShape box(kxVector3(0.3f, 1.0f, 0.2f));
	box.setLocalScaling(kxVector3(1, 2, 1));
	kxSphereShape sphere(0.75f);
	kxTriangleShape triangle(kxVector3(0, 0, 0), kxVector3(1, 0, 0), kxVector3(0, 1, 0));
	// Scaling applies before the margin is taken off: the box's y is 1.0 * 2 - 0.02 = 1.98, where
	// the opposite order would give 1.96. The sphere's radius appears both as the x dimension and
	// as the margin. The triangle's dimensions are zero, as this record has no field for its
	// vertices.
	struct Case
	{
		const kxConvexInternalShape* shape;
		int type;
		kxVector3 scaling, dims;
		float margin;
	} cases[] = {
		{&box, SHAPE_BOX, kxVector3(1, 2, 1), kxVector3(0.28f, 1.98f, 0.18f), 0.02f},
		{&sphere, SHAPE_SPHERE, kxVector3(1, 1, 1), kxVector3(0.75f, 0, 0), 0.75f},
		{&triangle, SHAPE_TRIANGLE, kxVector3(1, 1, 1), kxVector3(0, 0, 0), 0.04f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.shape->getName());
		// Name, type and padding take 12 bytes, the two four-float vectors 32, the margin and the
		// last padding 8: 52 in total.
		EXPECT_EQ(c.shape->calculateSerializeBufferSize(), 52);
		ShapeSnapshot snap(*c.shape);
		ASSERT_TRUE(snap.m_ok) << snap.m_reader.getError();
		ASSERT_EQ(snap.m_reader.getNumChunks(), 1);
		const kxSnapshotChunkInfo& chunk = snap.m_reader.getChunk(0);
		EXPECT_EQ(chunk.m_chunkCode, KX_SHAPE_CODE);
		EXPECT_EQ(chunk.m_length, 52);
		EXPECT_EQ(chunk.m_number, 1);
		EXPECT_EQ(chunk.m_oldPtr, 2u);  // the first identifier of a snapshot
		EXPECT_STREQ(snap.m_reader.getChunkStructureName(0), "kxConvexInternalShapeData");
		EXPECT_TRUE(snap.m_reader.checkChunkLengths());

		const kxConvexInternalShapeData r = readRecord<kxConvexInternalShapeData>(snap.m_reader, 0);
		// No name was registered, so the reference is zero and no second chunk is written.
		EXPECT_EQ(r.m_collisionShapeData.m_name, 0u);
		EXPECT_EQ(r.m_collisionShapeData.m_shapeType, c.type);
		const char zeros[4] = {0, 0, 0, 0};
		// Padding is compared too, since leftover bytes there would make snapshots of equal shapes
		// differ.
		EXPECT_EQ(std::memcmp(r.m_collisionShapeData.m_padding, zeros, 4), 0);
		expectFloats(r.m_localScaling, c.scaling.x(), c.scaling.y(), c.scaling.z());
		expectFloats(r.m_implicitShapeDimensions, c.dims.x(), c.dims.y(), c.dims.z());
		EXPECT_FLOAT_EQ(r.m_collisionMargin, c.margin);
		EXPECT_EQ(r.m_padding, 0);
	}
}

TEST(kxCollisionShape, CylinderRecordCarriesItsAxis)
{
	kxCylinderShapeX cylinder(kxVector3(2, 0.5f, 0.5f));
	// Eight bytes more than the plain convex record, which is embedded in this one and followed by
	// the axis.
	EXPECT_EQ(cylinder.calculateSerializeBufferSize(), 60);
	ShapeSnapshot snap(cylinder);
	ASSERT_TRUE(snap.m_ok) << snap.m_reader.getError();
	ASSERT_EQ(snap.m_reader.getNumChunks(), 1);
	EXPECT_EQ(snap.m_reader.getChunk(0).m_length, 60);
	EXPECT_STREQ(snap.m_reader.getChunkStructureName(0), "kxCylinderShapeData");
	const kxCylinderShapeData r = readRecord<kxCylinderShapeData>(snap.m_reader, 0);
	EXPECT_EQ(r.m_convexInternalShapeData.m_collisionShapeData.m_shapeType, SHAPE_CYLINDER);
	// Half extents less the margin: 2 - 0.04 along the axis and 0.5 - 0.04 across it.
	expectFloats(r.m_convexInternalShapeData.m_implicitShapeDimensions, 1.96f, 0.46f, 0.46f);
	EXPECT_FLOAT_EQ(r.m_convexInternalShapeData.m_collisionMargin, 0.04f);
	EXPECT_EQ(r.m_upAxis, 0);
}

TEST(kxCollisionShape, RegisteredNameIsWrittenAndReferenced)
{
	kxSphereShape sphere(1.0f);
	static const char name[] = "ball";
	ShapeSnapshot snap(sphere, name);
	ASSERT_TRUE(snap.m_ok) << snap.m_reader.getError();
	// The name gets a chunk of its own, placed after the shape's.
	ASSERT_EQ(snap.m_reader.getNumChunks(), 2);
	const kxSnapshotChunkInfo& nameChunk = snap.m_reader.getChunk(1);
	EXPECT_EQ(nameChunk.m_chunkCode, KX_ARRAY_CODE);
	// Comparing as a C string relies on the terminator having been written with the text.
	EXPECT_STREQ(reinterpret_cast<const char*>(snap.m_reader.getChunkData(1)), "ball");
	const kxConvexInternalShapeData r = readRecord<kxConvexInternalShapeData>(snap.m_reader, 0);
	EXPECT_NE(r.m_collisionShapeData.m_name, 0u);
	// The record links to its name by identifier: m_name holds the name chunk's m_oldPtr, which
	// must differ from the shape's own.
	EXPECT_EQ(r.m_collisionShapeData.m_name, nameChunk.m_oldPtr);
	EXPECT_NE(r.m_collisionShapeData.m_name, snap.m_reader.getChunk(0).m_oldPtr);
}
