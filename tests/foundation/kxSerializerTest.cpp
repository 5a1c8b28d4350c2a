/*
 * Pins down the snapshot format byte for byte, from the serializer that writes it to the reader
 * and catalogue that parse it back. A typical test starts the serializer, allocates chunks, fills
 * their payloads in place, finalises each with a structure name, a code and a source address, and
 * then finishes, which appends the catalogue. Finalising ties a chunk to the identifier of its
 * address, and records refer to one another by identifier. The catalogue tests compare the
 * built-in description with the host structs, because payloads are copied raw between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSerializerCatalogue.h"
#include "foundation/kxSerializerRecords.h"
#include "foundation/kxSnapshotReader.h"
#include "foundation/kxTransform.h"

namespace
{
// 5 * 1024 * 1024 bytes, far more than these tests write, so running out of space cannot disturb
// them. The overflow tests choose their own small sizes.
const int kWorldDumpBufferSize = 5242880;
// Length of the text that opens a snapshot, the twelve characters of "QUOKKAf_v280".
const int kHeaderLength = 12;
// Bytes in front of a chunk's payload. Together with the snapshot header they put the payload of
// the first chunk at byte 12 + 20 = 32.
const int kChunkHeaderLength = 20;

// Copies the four bytes in memory order, without shifting, so the text shows the code as it lies
// in the snapshot. The fifth byte is the terminator that the conversion to a string needs.
std::string chunkCodeString(int32_t code)
{
	char text[5];
	std::memcpy(text, &code, 4);
	text[4] = 0;
	return text;
}

// Reduces a catalogue field name to the plain member name by dropping stars and cutting at the
// first bracket: "*m_name" becomes "m_name" and "m_floats[4]" becomes "m_floats".
std::string stripDecoration(const std::string& name)
{
	std::string out;
	for (char c : name)
	{
		if (c == '[')
			break;
		if (c != '*')
			out += c;
	}
	return out;
}

TEST(kxSerializer, EmptySnapshotIsHeaderPlusCatalogueChunk)
{
	kxDefaultSerializer serializer(kWorldDumpBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();

	ASSERT_FALSE(serializer.hasFailed());
	// Header, one chunk header and the catalogue make 8372 bytes, the same number the overflow
	// test uses as its exact limit.
	ASSERT_EQ(serializer.getCurrentBufferSize(), 12 + 20 + 8340);
	const unsigned char* bytes = serializer.getBufferPointer();
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), kHeaderLength), "QUOKKAf_v280");

	kxChunk chunk;
	// Copied out rather than cast, since the chunk is plain bytes at offset 12 of the buffer.
	std::memcpy(&chunk, bytes + kHeaderLength, sizeof(chunk));
	EXPECT_EQ(chunkCodeString(chunk.m_chunkCode), "DNA1");
	EXPECT_EQ(chunk.m_length, KX_CATALOGUE_LENGTH);
	EXPECT_EQ(chunk.m_number, 1);
	// -1 marks a payload that no catalogue structure describes; name chunks carry it too.
	EXPECT_EQ(chunk.m_structNumber, -1);
	EXPECT_EQ(chunk.m_oldPtr, 2u);  // the catalogue copy is the first address of the snapshot
	EXPECT_EQ(std::memcmp(bytes + kHeaderLength + kChunkHeaderLength, kxGetBuiltInCatalogue(), KX_CATALOGUE_LENGTH), 0);

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(bytes, serializer.getCurrentBufferSize())) << reader.getError();
	// The reader uses the catalogue chunk itself and does not count it among the data chunks, so
	// an empty snapshot has none.
	EXPECT_EQ(reader.getNumChunks(), 0);
	EXPECT_STREQ(reader.getVersion(), "280");
}

TEST(kxSerializerCatalogue, CountsTypesAndStructureOrder)
{
	ASSERT_EQ(kxGetBuiltInCatalogueLength(), 8340);
	kxSnapshotCatalogue catalogue;
	ASSERT_TRUE(catalogue.parse(kxGetBuiltInCatalogue(), kxGetBuiltInCatalogueLength())) << catalogue.getError();
	EXPECT_EQ(catalogue.getNumNames(), 300);
	// The 72 types are the ten scalars, the 61 structures, and kxRigidBodyData, which has a name
	// but no structure.
	EXPECT_EQ(catalogue.getNumTypes(), 72);
	EXPECT_EQ(catalogue.getNumStructures(), 61);
	EXPECT_TRUE(catalogue.checkStructureLengths()) << catalogue.getError();

	// Distinct names: a field name is listed once however many structures use it.
	for (int i = 0; i < catalogue.getNumNames(); i++)
		for (int j = 0; j < i; j++)
			ASSERT_STRNE(catalogue.getName(i), catalogue.getName(j));

	// These are lengths in the snapshot, not on the host: "long" and "ulong" take 4 bytes here
	// even where the compiler gives them 8. The position in the table is the type's index.
	const struct
	{
		const char* name;
		int length;
	} scalars[] = {{"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2}, {"int", 4},
				   {"long", 4}, {"ulong", 4}, {"float", 4}, {"double", 8}, {"void", 0}};
	for (int i = 0; i < 10; i++)
	{
		EXPECT_STREQ(catalogue.getTypeName(i), scalars[i].name);
		EXPECT_EQ(catalogue.getTypeLength(i), scalars[i].length) << scalars[i].name;
	}
	// The last type, index 71, is used as a pointer target, as in the m_rbA field of
	// kxTypedConstraintData. A pointer field does not need the target's length, so 0 does no harm
	// to the layout.
	const int rigidBodyData = catalogue.getNumTypes() - 1;
	EXPECT_STREQ(catalogue.getTypeName(rigidBodyData), "kxRigidBodyData");
	EXPECT_EQ(catalogue.getTypeLength(rigidBodyData), 0);

	// clang-format off
	const char* const order[] = {
		"PointerArray", "kxPhysicsSystem", "ListBase", "kxVector3FloatData", "kxVector3DoubleData",
		"kxMatrix3x3FloatData", "kxMatrix3x3DoubleData", "kxTransformFloatData", "kxTransformDoubleData",
		"kxBvhSubtreeInfoData", "kxOptimizedBvhNodeFloatData", "kxOptimizedBvhNodeDoubleData",
		"kxQuantizedBvhNodeData", "kxQuantizedBvhFloatData", "kxQuantizedBvhDoubleData", "kxCollisionShapeData",
		"kxStaticPlaneShapeData", "kxConvexInternalShapeData", "kxPositionAndRadius", "kxMultiSphereShapeData",
		"kxIntIndexData", "kxShortIntIndexData", "kxShortIntIndexTripletData", "kxCharIndexTripletData",
		"kxMeshPartData", "kxStridingMeshInterfaceData", "kxTriangleMeshShapeData",
		"kxScaledTriangleMeshShapeData", "kxCompoundShapeChildData", "kxCompoundShapeData", "kxCylinderShapeData",
		"kxCapsuleShapeData", "kxTriangleInfoData", "kxTriangleInfoMapData", "kxGImpactMeshShapeData",
		"kxConvexHullShapeData", "kxCollisionObjectDoubleData", "kxCollisionObjectFloatData",
		"kxRigidBodyFloatData", "kxRigidBodyDoubleData", "kxConstraintInfo1", "kxTypedConstraintData",
		"kxPoint2PointConstraintFloatData", "kxPoint2PointConstraintDoubleData", "kxHingeConstraintDoubleData",
		"kxHingeConstraintFloatData", "kxConeTwistConstraintData", "kxGeneric6DofConstraintData",
		"kxGeneric6DofSpringConstraintData", "kxSliderConstraintData", "SoftBodyMaterialData", "SoftBodyNodeData",
		"SoftBodyLinkData", "SoftBodyFaceData", "SoftBodyTetraData", "SoftRigidAnchorData", "SoftBodyConfigData",
		"SoftBodyPoseData", "SoftBodyClusterData", "kxSoftBodyJointData", "kxSoftBodyFloatData"};
	// clang-format on
	ASSERT_EQ(int(sizeof(order) / sizeof(order[0])), 61);
	// The order is part of the format, because a chunk names its structure by this index.
	// Inserting an entry would shift the number of each one after it.
	for (int s = 0; s < 61; s++)
		EXPECT_STREQ(catalogue.getStructureName(s), order[s]) << "structure " << s;
}

// The field lists of the records this system writes, in the file's own
// words, each next to the host struct that fills it.
struct WrittenStructure
{
	// Name under which the catalogue lists the structure; the lookup goes by this, so the order of
	// the entries in the table is free.
	const char* name;
	// Size the compiler gives the host struct, kept apart from the expected length so that padding
	// added by the compiler shows up as a difference.
	size_t hostSize;
	// Expected length as a literal number. Catalogue and host are both held against it, so a
	// change made to both alike is still noticed.
	int length;
	std::vector<std::string> fields;  // "type name"
};

// clang-format off
std::vector<WrittenStructure> writtenStructures()
{
	// The trailing space lets v + n produce the "type name" form that the fields are compared in.
	const std::string v = "kxVector3FloatData ";
	// Built in declaration order, since fields are compared by position. The 21 fields add up to
	// 248 for the collision object, 48 for the matrix, 9 * 16 for the vectors, 9 * 4 for the
	// floats and 4 for the int, which is 480.
	std::vector<std::string> rigidBody = {"kxCollisionObjectFloatData m_collisionObjectData",
										  "kxMatrix3x3FloatData m_invInertiaTensorWorld"};
	for (const char* n : {"m_linearVelocity", "m_angularVelocity", "m_angularFactor", "m_linearFactor", "m_gravity",
						  "m_gravity_acceleration", "m_invInertiaLocal", "m_totalForce", "m_totalTorque"})
		rigidBody.push_back(v + n);
	for (const char* n : {"m_inverseMass", "m_linearDamping", "m_angularDamping", "m_additionalDampingFactor",
						  "m_additionalLinearDampingThresholdSqr", "m_additionalAngularDampingThresholdSqr",
						  "m_additionalAngularDampingFactor", "m_linearSleepingThreshold",
						  "m_angularSleepingThreshold"})
		rigidBody.push_back(std::string("float ") + n);
	rigidBody.push_back("int m_additionalDamping");

	// A pointer field counts 4 bytes in each length, because the host structs hold identifiers
	// there and not addresses. For kxCollisionShapeData that gives 4 + 4 + 4 = 12, and for
	// kxTypedConstraintData three pointers and ten scalars give 13 * 4 = 52. Nested records count
	// with their full length.
	return {
		{"kxVector3FloatData", sizeof(kxVector3FloatData), 16, {"float m_floats[4]"}},
		{"kxMatrix3x3FloatData", sizeof(kxMatrix3x3FloatData), 48, {"kxVector3FloatData m_el[3]"}},
		{"kxTransformFloatData", sizeof(kxTransformFloatData), 64,
		 {"kxMatrix3x3FloatData m_basis", "kxVector3FloatData m_origin"}},
		{"kxCollisionShapeData", sizeof(kxCollisionShapeData), 12,
		 {"char *m_name", "int m_shapeType", "char m_padding[4]"}},
		{"kxConvexInternalShapeData", sizeof(kxConvexInternalShapeData), 52,
		 {"kxCollisionShapeData m_collisionShapeData", "kxVector3FloatData m_localScaling",
		  "kxVector3FloatData m_implicitShapeDimensions", "float m_collisionMargin", "int m_padding"}},
		{"kxCylinderShapeData", sizeof(kxCylinderShapeData), 60,
		 {"kxConvexInternalShapeData m_convexInternalShapeData", "int m_upAxis", "char m_padding[4]"}},
		{"kxCompoundShapeData", sizeof(kxCompoundShapeData), 24,
		 {"kxCollisionShapeData m_collisionShapeData", "kxCompoundShapeChildData *m_childShapePtr",
		  "int m_numChildShapes", "float m_collisionMargin"}},
		{"kxCompoundShapeChildData", sizeof(kxCompoundShapeChildData), 76,
		 {"kxTransformFloatData m_transform", "kxCollisionShapeData *m_childShape", "int m_childShapeType",
		  "float m_childMargin"}},
		{"kxCollisionObjectFloatData", sizeof(kxCollisionObjectFloatData), 248,
		 {"void *m_broadphaseHandle", "void *m_collisionShape", "kxCollisionShapeData *m_rootCollisionShape",
		  "char *m_name", "kxTransformFloatData m_worldTransform", "kxTransformFloatData m_interpolationWorldTransform",
		  "kxVector3FloatData m_interpolationLinearVelocity", "kxVector3FloatData m_interpolationAngularVelocity",
		  "kxVector3FloatData m_anisotropicFriction", "float m_contactProcessingThreshold",
		  "float m_deactivationTime", "float m_friction", "float m_restitution", "float m_hitFraction",
		  "float m_ccdSweptSphereRadius", "float m_ccdMotionThreshold", "int m_hasAnisotropicFriction",
		  "int m_collisionFlags", "int m_islandTag1", "int m_companionId", "int m_activationState1",
		  "int m_internalType", "int m_checkCollideWith"}},
		{"kxRigidBodyFloatData", sizeof(kxRigidBodyFloatData), 480, rigidBody},
		{"kxTypedConstraintData", sizeof(kxTypedConstraintData), 52,
		 {"kxRigidBodyData *m_rbA", "kxRigidBodyData *m_rbB", "char *m_name", "int m_objectType",
		  "int m_userConstraintType", "int m_userConstraintId", "int m_needsFeedback", "float m_appliedImpulse",
		  "float m_dbgDrawSize", "int m_disableCollisionsBetweenLinkedBodies", "int m_overrideNumSolverIterations",
		  "float m_breakingImpulseThreshold", "int m_isEnabled"}},
		{"kxPoint2PointConstraintFloatData", sizeof(kxPoint2PointConstraintFloatData), 84,
		 {"kxTypedConstraintData m_typeConstraintData", "kxVector3FloatData m_pivotInA",
		  "kxVector3FloatData m_pivotInB"}},
		{"kxGeneric6DofConstraintData", sizeof(kxGeneric6DofConstraintData), 252,
		 {"kxTypedConstraintData m_typeConstraintData", "kxTransformFloatData m_rbAFrame",
		  "kxTransformFloatData m_rbBFrame", "kxVector3FloatData m_linearUpperLimit",
		  "kxVector3FloatData m_linearLowerLimit", "kxVector3FloatData m_angularUpperLimit",
		  "kxVector3FloatData m_angularLowerLimit", "int m_useLinearReferenceFrameA",
		  "int m_useOffsetForConstraintFrame"}},
	};
}
// clang-format on

TEST(kxSerializerCatalogue, WrittenRecordsMatchTheirEntries)
{
	kxSnapshotCatalogue catalogue;
	ASSERT_TRUE(catalogue.parse(kxGetBuiltInCatalogue(), kxGetBuiltInCatalogueLength()));
	for (const WrittenStructure& w : writtenStructures())
	{
		SCOPED_TRACE(w.name);
		const int s = catalogue.findStructure(w.name);
		// Fatal, because s indexes the catalogue in the calls that follow. It also ends the whole
		// test, so records later in the table are then not checked.
		ASSERT_GE(s, 0);
		EXPECT_EQ(catalogue.getStructureLength(s), w.length);
		EXPECT_EQ(w.hostSize, size_t(w.length));
		// Fatal as well: the loop below indexes w.fields with the catalogue's count, so the two
		// counts must agree first.
		ASSERT_EQ(catalogue.getNumFields(s), int(w.fields.size()));
		for (int f = 0; f < catalogue.getNumFields(s); f++)
		{
			// The catalogue stores a field as two indices, one into the types and one into the
			// names. Stars and array bounds belong to the name, so the joined text reads like
			// "char *m_name".
			const std::string field = std::string(catalogue.getTypeName(catalogue.getFieldType(s, f))) + " " +
									  catalogue.getName(catalogue.getFieldName(s, f));
			EXPECT_EQ(field, w.fields[f]);
		}
	}
}

// Field offsets as the catalogue implies them (fields back to back) must be
// the host struct's member offsets, or a reader would see the wrong fields.
#define KX_FIELD(Record, member)                   \
	{                                              \
#Record, #member, offsetof(Record, member) \
	}
TEST(kxSerializerCatalogue, HostMemberOffsetsFollowTheCatalogue)
{
	// Each KX_FIELD entry expands to the record name, the member name and the offset the compiler
	// chose. First members are left out, as they sit at offset 0 in any case. A member added to a
	// record needs an entry here to be checked.
	const struct
	{
		const char* record;
		const char* member;
		size_t offset;
		// clang-format off
	} members[] = {
		KX_FIELD(kxCollisionShapeData, m_shapeType), KX_FIELD(kxCollisionShapeData, m_padding),
		KX_FIELD(kxConvexInternalShapeData, m_localScaling),
		KX_FIELD(kxConvexInternalShapeData, m_implicitShapeDimensions),
		KX_FIELD(kxConvexInternalShapeData, m_collisionMargin), KX_FIELD(kxConvexInternalShapeData, m_padding),
		KX_FIELD(kxCylinderShapeData, m_upAxis), KX_FIELD(kxCylinderShapeData, m_padding),
		KX_FIELD(kxCompoundShapeData, m_childShapePtr), KX_FIELD(kxCompoundShapeData, m_numChildShapes),
		KX_FIELD(kxCompoundShapeData, m_collisionMargin), KX_FIELD(kxCompoundShapeChildData, m_childShape),
		KX_FIELD(kxCompoundShapeChildData, m_childShapeType), KX_FIELD(kxCompoundShapeChildData, m_childMargin),
		KX_FIELD(kxCollisionObjectFloatData, m_collisionShape), KX_FIELD(kxCollisionObjectFloatData, m_rootCollisionShape),
		KX_FIELD(kxCollisionObjectFloatData, m_name), KX_FIELD(kxCollisionObjectFloatData, m_worldTransform),
		KX_FIELD(kxCollisionObjectFloatData, m_interpolationWorldTransform),
		KX_FIELD(kxCollisionObjectFloatData, m_interpolationLinearVelocity),
		KX_FIELD(kxCollisionObjectFloatData, m_interpolationAngularVelocity),
		KX_FIELD(kxCollisionObjectFloatData, m_anisotropicFriction),
		KX_FIELD(kxCollisionObjectFloatData, m_contactProcessingThreshold),
		KX_FIELD(kxCollisionObjectFloatData, m_deactivationTime), KX_FIELD(kxCollisionObjectFloatData, m_friction),
		KX_FIELD(kxCollisionObjectFloatData, m_restitution), KX_FIELD(kxCollisionObjectFloatData, m_hitFraction),
		KX_FIELD(kxCollisionObjectFloatData, m_ccdSweptSphereRadius),
		KX_FIELD(kxCollisionObjectFloatData, m_ccdMotionThreshold),
		KX_FIELD(kxCollisionObjectFloatData, m_hasAnisotropicFriction),
		KX_FIELD(kxCollisionObjectFloatData, m_collisionFlags), KX_FIELD(kxCollisionObjectFloatData, m_islandTag1),
		KX_FIELD(kxCollisionObjectFloatData, m_companionId), KX_FIELD(kxCollisionObjectFloatData, m_activationState1),
		KX_FIELD(kxCollisionObjectFloatData, m_internalType), KX_FIELD(kxCollisionObjectFloatData, m_checkCollideWith),
		KX_FIELD(kxRigidBodyFloatData, m_invInertiaTensorWorld), KX_FIELD(kxRigidBodyFloatData, m_linearVelocity),
		KX_FIELD(kxRigidBodyFloatData, m_angularVelocity), KX_FIELD(kxRigidBodyFloatData, m_angularFactor),
		KX_FIELD(kxRigidBodyFloatData, m_linearFactor), KX_FIELD(kxRigidBodyFloatData, m_gravity),
		KX_FIELD(kxRigidBodyFloatData, m_gravity_acceleration), KX_FIELD(kxRigidBodyFloatData, m_invInertiaLocal),
		KX_FIELD(kxRigidBodyFloatData, m_totalForce), KX_FIELD(kxRigidBodyFloatData, m_totalTorque),
		KX_FIELD(kxRigidBodyFloatData, m_inverseMass), KX_FIELD(kxRigidBodyFloatData, m_linearDamping),
		KX_FIELD(kxRigidBodyFloatData, m_angularDamping), KX_FIELD(kxRigidBodyFloatData, m_additionalDampingFactor),
		KX_FIELD(kxRigidBodyFloatData, m_additionalLinearDampingThresholdSqr),
		KX_FIELD(kxRigidBodyFloatData, m_additionalAngularDampingThresholdSqr),
		KX_FIELD(kxRigidBodyFloatData, m_additionalAngularDampingFactor),
		KX_FIELD(kxRigidBodyFloatData, m_linearSleepingThreshold),
		KX_FIELD(kxRigidBodyFloatData, m_angularSleepingThreshold), KX_FIELD(kxRigidBodyFloatData, m_additionalDamping),
		KX_FIELD(kxTypedConstraintData, m_rbB), KX_FIELD(kxTypedConstraintData, m_name),
		KX_FIELD(kxTypedConstraintData, m_objectType), KX_FIELD(kxTypedConstraintData, m_userConstraintType),
		KX_FIELD(kxTypedConstraintData, m_userConstraintId), KX_FIELD(kxTypedConstraintData, m_needsFeedback),
		KX_FIELD(kxTypedConstraintData, m_appliedImpulse), KX_FIELD(kxTypedConstraintData, m_dbgDrawSize),
		KX_FIELD(kxTypedConstraintData, m_disableCollisionsBetweenLinkedBodies),
		KX_FIELD(kxTypedConstraintData, m_overrideNumSolverIterations),
		KX_FIELD(kxTypedConstraintData, m_breakingImpulseThreshold), KX_FIELD(kxTypedConstraintData, m_isEnabled),
		KX_FIELD(kxPoint2PointConstraintFloatData, m_pivotInA), KX_FIELD(kxPoint2PointConstraintFloatData, m_pivotInB),
		KX_FIELD(kxGeneric6DofConstraintData, m_rbAFrame), KX_FIELD(kxGeneric6DofConstraintData, m_rbBFrame),
		KX_FIELD(kxGeneric6DofConstraintData, m_linearUpperLimit),
		KX_FIELD(kxGeneric6DofConstraintData, m_linearLowerLimit),
		KX_FIELD(kxGeneric6DofConstraintData, m_angularUpperLimit),
		KX_FIELD(kxGeneric6DofConstraintData, m_angularLowerLimit),
		KX_FIELD(kxGeneric6DofConstraintData, m_useLinearReferenceFrameA),
		KX_FIELD(kxGeneric6DofConstraintData, m_useOffsetForConstraintFrame),
	};
	// clang-format on

	kxSnapshotCatalogue catalogue;
	ASSERT_TRUE(catalogue.parse(kxGetBuiltInCatalogue(), kxGetBuiltInCatalogueLength()));
	for (const auto& m : members)
	{
		SCOPED_TRACE(std::string(m.record) + "::" + m.member);
		const int s = catalogue.findStructure(m.record);
		ASSERT_GE(s, 0);
		// Sums the lengths of the fields in front of the wanted one. For m_padding of
		// kxCollisionShapeData these are the pointer and the int, 4 + 4 = 8.
		int offset = 0;
		// Declared outside the loop because its value afterwards tells whether the member was
		// found: it equals the field count when no name matched.
		int f = 0;
		for (; f < catalogue.getNumFields(s); f++)
		{
			// Host members carry no stars or brackets, so the catalogue name has to lose its own
			// before the comparison.
			if (stripDecoration(catalogue.getName(catalogue.getFieldName(s, f))) == m.member)
				break;
			offset += catalogue.getFieldLength(s, f);
		}
		ASSERT_LT(f, catalogue.getNumFields(s)) << "member not in the catalogue";
		EXPECT_EQ(size_t(offset), m.offset);
	}
}
#undef KX_FIELD

TEST(kxSerializer, IdentifiersStartAtTwoAndAreStablePerAddress)
{
	// 1024 bytes are enough because finishSerialization is not called here, and so the 8340 bytes
	// of catalogue are not needed.
	kxDefaultSerializer serializer(1024);
	serializer.startSerialization();
	int a = 0, b = 0, c = 0;
	EXPECT_EQ(serializer.getUniquePointer(nullptr), 0u);
	// Numbers are given out in the order in which addresses are first asked for, and asking again
	// returns the same one. Null maps to 0 and uses up no number, so c still gets 4.
	EXPECT_EQ(serializer.getUniquePointer(&a), 2u);
	EXPECT_EQ(serializer.getUniquePointer(&b), 3u);
	EXPECT_EQ(serializer.getUniquePointer(&a), 2u);
	EXPECT_EQ(serializer.getUniquePointer(&c), 4u);
	EXPECT_EQ(serializer.getUniquePointer(nullptr), 0u);

	// Only finalised chunks are found; the chunk takes the address's identifier.
	EXPECT_EQ(serializer.findPointer(&b), 0u);
	// A new chunk has no identity yet. finalizeChunk fills in the number that b already received
	// above, so a reference may be handed out before the chunk it points to is written.
	kxChunk* chunk = serializer.allocate(sizeof(int), 1);
	EXPECT_EQ(chunk->m_oldPtr, 0u);
	serializer.finalizeChunk(chunk, "int", KX_ARRAY_CODE, &b);
	EXPECT_EQ(chunk->m_oldPtr, 3u);
	EXPECT_EQ(serializer.findPointer(&b), 3u);
	// a has identifier 2 but no chunk, and findPointer reports 0 for that. It answers whether
	// something was written, while getUniquePointer would assign a number.
	EXPECT_EQ(serializer.findPointer(&a), 0u);
}

TEST(kxSerializer, RecordChunksCarryCatalogueIndexAndZeroPadding)
{
	kxDefaultSerializer serializer(kWorldDumpBufferSize);
	serializer.startSerialization();
	// These two only lend their addresses as keys. They are separate objects, so equal values do
	// not make them one key.
	const int shapeObject = 0, bodyObject = 0;

	kxChunk* shapeChunk = serializer.allocate(sizeof(kxConvexInternalShapeData), 1);
	// The payload is filled in place. Fields not set here, such as m_localScaling, rely on the
	// memory having been zeroed by allocate.
	kxConvexInternalShapeData* shape = static_cast<kxConvexInternalShapeData*>(shapeChunk->getData());
	shape->m_collisionShapeData.m_shapeType = 0;
	shape->m_collisionMargin = 0.04f;
	kxVector3(1, 2, 3).serializeFloat(shape->m_implicitShapeDimensions.m_floats);
	serializer.finalizeChunk(shapeChunk, "kxConvexInternalShapeData", KX_SHAPE_CODE, &shapeObject);

	kxChunk* bodyChunk = serializer.allocate(sizeof(kxRigidBodyFloatData), 1);
	kxRigidBodyFloatData* body = static_cast<kxRigidBodyFloatData*>(bodyChunk->getData());
	// The shape was finalised first and holds identifier 2, so this call returns 2 and the body
	// stores it. A raw address would not even fit the 4-byte field on a 64-bit host.
	body->m_collisionObjectData.m_collisionShape = serializer.getUniquePointer(&shapeObject);
	kxTransform identity;
	identity.setIdentity();
	identity.serializeFloat(body->m_collisionObjectData.m_worldTransform);
	body->m_inverseMass = 0.5f;
	serializer.finalizeChunk(bodyChunk, "kxRigidBodyFloatData", KX_RIGIDBODY_CODE, &bodyObject);

	kxChunk* childChunk = serializer.allocate(sizeof(kxCompoundShapeChildData), 2);
	// The array has no source object of its own, so the address of its payload serves as the key.
	// The children stay unfilled on purpose: the last loop checks that they read as zero.
	serializer.finalizeChunk(childChunk, "kxCompoundShapeChildData", KX_ARRAY_CODE, childChunk->getData());
	serializer.finishSerialization();

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	ASSERT_EQ(reader.getNumChunks(), 3);
	EXPECT_TRUE(reader.checkChunkLengths()) << reader.getError();

	// The length covers the whole payload and not one element: two children of 76 bytes give 152.
	// The catalogue's length times the number must match it.
	const struct
	{
		const char* code;
		const char* structure;
		int length;
		int number;
	} expected[] = {{"SHAP", "kxConvexInternalShapeData", 52, 1},
					{"RBDY", "kxRigidBodyFloatData", 480, 1},
					{"ARAY", "kxCompoundShapeChildData", 152, 2}};
	for (int i = 0; i < 3; i++)
	{
		const kxSnapshotChunkInfo& info = reader.getChunk(i);
		EXPECT_EQ(chunkCodeString(info.m_chunkCode), expected[i].code);
		EXPECT_STREQ(reader.getChunkStructureName(i), expected[i].structure);
		EXPECT_EQ(info.m_length, expected[i].length);
		EXPECT_EQ(info.m_number, expected[i].number);
	}
	EXPECT_EQ(reader.getChunk(0).m_structNumber, 17);  // kxConvexInternalShapeData in catalogue order
	EXPECT_EQ(reader.getChunk(0).m_oldPtr, 2u);
	EXPECT_EQ(reader.getChunk(1).m_oldPtr, 3u);

	// The body refers to the shape by the shape chunk's identifier, never by address.
	kxRigidBodyFloatData readBody;
	// Copied into a real struct because the reader hands out raw bytes.
	std::memcpy(&readBody, reader.getChunkData(1), sizeof(readBody));
	EXPECT_EQ(readBody.m_collisionObjectData.m_collisionShape, reader.getChunk(0).m_oldPtr);
	EXPECT_EQ(readBody.m_inverseMass, 0.5f);
	// An element on the diagonal of the identity matrix, so 1 shows that the transform landed at
	// the right offset; a neighbouring element would read 0.
	EXPECT_EQ(readBody.m_collisionObjectData.m_worldTransform.m_basis.m_el[1].m_floats[1], 1.0f);

	// Everything a writer leaves alone reads as zero, including padding.
	const unsigned char* shapeBytes = reader.getChunkData(0);
	// The shape record begins with its kxCollisionShapeData, so an offset inside that struct is
	// also the offset inside the payload. The loop covers bytes 8 to 11.
	for (size_t i = offsetof(kxCollisionShapeData, m_padding); i < sizeof(kxCollisionShapeData); i++)
		EXPECT_EQ(shapeBytes[i], 0) << "padding byte " << i;
	for (int i = 0; i < 152; i++)
		ASSERT_EQ(reader.getChunkData(2)[i], 0);
}

TEST(kxSerializer, NamesAreRegisteredAndWrittenOnce)
{
	kxDefaultSerializer serializer(kWorldDumpBufferSize);
	int object = 0;
	// Named arrays, not literals: a compiler may give equal literals, and a
	// literal and an equal constant array, one address.
	static const char box[] = "box";
	EXPECT_EQ(serializer.findNameForPointer(&object), nullptr);
	serializer.registerNameForPointer(&object, "first");
	// A second registration for the same object replaces the first name.
	serializer.registerNameForPointer(&object, box);
	EXPECT_STREQ(serializer.findNameForPointer(&object), "box");

	serializer.startSerialization();
	int unnamed = 0;
	// An object without a registered name yields 0, the same value as a null reference, and adds
	// no chunk.
	EXPECT_EQ(serializer.serializeRegisteredName(&unnamed), 0u);
	// Writes the name as a chunk and returns its identifier. It is 2, the first number, so neither
	// the registrations before the start nor the unnamed object used one up.
	const kxSnapshotPointer boxId = serializer.serializeRegisteredName(&object);
	EXPECT_EQ(boxId, 2u);
	// The chunk is keyed by the address of the name and not by that of the object, hence the
	// detour through findNameForPointer.
	EXPECT_EQ(serializer.findPointer(serializer.findNameForPointer(&object)), boxId);
	// Names are keyed by address: this "box" is another name than the registered one.
	static const char three[] = "box";
	static const char four[] = "pole";
	serializer.serializeName(nullptr);
	serializer.serializeName("");
	serializer.serializeName(three);
	// The repeated call finds the address already written and adds nothing; the null above adds
	// nothing either. Three chunks result: the registered name, three and four.
	serializer.serializeName(three);
	serializer.serializeName(four);
	// Asking for the identifier after writing gives the one the chunk received, which is compared
	// with the second chunk below.
	const kxSnapshotPointer threeId = serializer.getUniquePointer(three);
	serializer.finishSerialization();

	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	ASSERT_EQ(reader.getNumChunks(), 3);
	// Name, NUL, zero padding to a multiple of 4: "box" takes 4 bytes, "pole" 8.
	EXPECT_EQ(reader.getChunk(0).m_length, 4);
	EXPECT_EQ(reader.getChunk(1).m_length, 4);
	EXPECT_EQ(reader.getChunk(2).m_length, 8);
	EXPECT_EQ(reader.getChunk(0).m_oldPtr, boxId);
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(chunkCodeString(reader.getChunk(i).m_chunkCode), "ARAY");
		// Names are plain bytes without a structure, and the number stays 1 however long the text
		// is.
		EXPECT_EQ(reader.getChunk(i).m_structNumber, -1);
		EXPECT_EQ(reader.getChunk(i).m_number, 1);
	}
	EXPECT_EQ(reader.getChunk(1).m_oldPtr, threeId);
	EXPECT_EQ(std::memcmp(reader.getChunkData(1), "box\0", 4), 0);
	EXPECT_EQ(std::memcmp(reader.getChunkData(2), "pole\0\0\0\0", 8), 0);
}

TEST(kxSerializer, ReleasesEverythingItAllocates)
{
	// Taken before the inner scope, which must close before the final comparison so that the
	// destructor of the second serializer has run.
	const int allocsBefore = gNumAlignedAllocs;
	const int freesBefore = gNumAlignedFree;
	{
		kxDefaultSerializer* serializer = new kxDefaultSerializer(kWorldDumpBufferSize);
		serializer->startSerialization();
		int object = 0;
		serializer->registerNameForPointer(&object, "named");
		serializer->serializeRegisteredName(&object);
		serializer->finishSerialization();
		delete serializer;

		// 16 bytes hold the 12-byte header but not a chunk of 20 + 480 bytes, so the allocation
		// takes the overflow path. Memory handed out there must be released by the serializer too.
		kxDefaultSerializer overflowing(16);
		overflowing.startSerialization();
		overflowing.allocate(sizeof(kxRigidBodyFloatData), 1);
		overflowing.finishSerialization();
		EXPECT_TRUE(overflowing.hasFailed());
	}
	// Without this check the balance below would also hold if the serializer did not use the
	// counted allocator at all, as 0 equals 0.
	EXPECT_GT(gNumAlignedAllocs, allocsBefore);
	EXPECT_EQ(gNumAlignedAllocs - allocsBefore, gNumAlignedFree - freesBefore);
}

TEST(kxSerializer, FlagsDefaultToZero)
{
	kxDefaultSerializer serializer(64);
	EXPECT_EQ(serializer.getSerializationFlags(), 0);
	// Flags can be set without starting a snapshot. The two together give 3.
	serializer.setSerializationFlags(KX_SERIALIZE_NO_BVH | KX_SERIALIZE_NO_TRIANGLEINFOMAP);
	EXPECT_EQ(serializer.getSerializationFlags(), 3);
}

// The empty snapshot needs exactly 8372 bytes: one byte less must fail.
TEST(kxSerializer, OverflowMarksFailureAndStaysInsideTheBuffer)
{
	{
		// The limit is inclusive: a snapshot that fills the buffer to its last byte succeeds.
		kxDefaultSerializer exact(8372);
		exact.startSerialization();
		exact.finishSerialization();
		EXPECT_FALSE(exact.hasFailed());
		EXPECT_EQ(exact.getCurrentBufferSize(), 8372);
	}

	kxDefaultSerializer serializer(8371);
	serializer.startSerialization();
	// Takes 20 + 4 * 480 = 1940 bytes. Behind the 12-byte header that ends at 1952, well inside
	// the 8371 available.
	kxChunk* chunk = serializer.allocate(sizeof(kxRigidBodyFloatData), 4);
	ASSERT_NE(chunk, nullptr);
	EXPECT_FALSE(serializer.hasFailed());
	// Writers fill chunks even after the buffer ran out; that memory is not the snapshot.
	kxChunk* late = serializer.allocate(sizeof(kxRigidBodyFloatData), 20);
	ASSERT_NE(late, nullptr);
	EXPECT_TRUE(serializer.hasFailed());
	const unsigned char* begin = serializer.getBufferPointer();
	const unsigned char* at = reinterpret_cast<const unsigned char*>(late);
	// The memory must lie wholly in front of the buffer or wholly behind it. Touching either end
	// is allowed, overlapping is not.
	EXPECT_TRUE(at + sizeof(kxChunk) + 20 * sizeof(kxRigidBodyFloatData) <= begin || at >= begin + 8371);
	// Fills the full payload to use the memory as a real writer would. It must be large enough for
	// all 20 records although the buffer had no room for them.
	std::memset(late->getData(), 0xab, 20 * sizeof(kxRigidBodyFloatData));
	// Finalising a chunk outside the buffer must be harmless and must not clear the failure. The
	// serializer's own address is just a convenient key.
	serializer.finalizeChunk(late, "kxRigidBodyFloatData", KX_RIGIDBODY_CODE, &serializer);
	serializer.finishSerialization();

	EXPECT_TRUE(serializer.hasFailed());
	EXPECT_LE(serializer.getCurrentBufferSize(), 8371);
	// Only what fitted counts: the header and the first chunk, 1952 bytes. The catalogue with its
	// chunk header needs 8360 more and did not go in either.
	EXPECT_EQ(serializer.getCurrentBufferSize(), 12 + 20 + 4 * 480);
	// The requested size keeps counting after the overflow, 12 + 1940 + 9620 + 8360 = 19932, and
	// so tells how large a buffer would have been enough.
	EXPECT_EQ(serializer.getRequestedSize(), 12 + (20 + 4 * 480) + (20 + 20 * 480) + (20 + 8340));

	const std::string path = testing::TempDir() + "kxSerializerTest_overflow.quokka";
	// Clears any remains of an earlier run; otherwise the last check could find an old file and
	// blame writeToFile for it.
	std::remove(path.c_str());
	testing::internal::CaptureStderr();
	EXPECT_FALSE(serializer.writeToFile(path.c_str()));
	const std::string printed = testing::internal::GetCapturedStderr();
	// The refusal is reported as exactly one line on stderr, and no file is created.
	EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
	EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

TEST(kxSerializer, WriteToFileWritesExactlyTheSnapshot)
{
	kxDefaultSerializer serializer(kWorldDumpBufferSize);
	serializer.startSerialization();
	serializer.finishSerialization();
	const std::string path = testing::TempDir() + "kxSerializerTest_empty.quokka";
	ASSERT_TRUE(serializer.writeToFile(path.c_str()));

	FILE* file = std::fopen(path.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	// Larger than the expected 8372 bytes, so surplus data at the end of the file would show up in
	// the number read.
	std::vector<unsigned char> bytes(9000);
	const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
	std::fclose(file);
	// Removed before the checks, because a fatal one would leave the test and the file behind.
	std::remove(path.c_str());
	ASSERT_EQ(read, 8372u);
	EXPECT_EQ(std::memcmp(bytes.data(), serializer.getBufferPointer(), read), 0);

	testing::internal::CaptureStderr();
	// The directory is missing, so the file cannot be opened; an intact snapshot must still report
	// failure and print a message.
	EXPECT_FALSE(serializer.writeToFile("/nonexistent-directory/x.quokka"));
	EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}
}  // namespace
