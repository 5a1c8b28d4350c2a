#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kxDefaultSerializer.h"
#include "foundation/kxSerializerCatalogue.h"
#include "foundation/kxSnapshotReader.h"
#include "support/AssertCapture.h"

namespace
{
const int kHeaderLength = 12;

// A snapshot with a shape, a body, a name and the catalogue.
std::vector<unsigned char> sampleSnapshot()
{
	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	static const int shape = 0, body = 0;
	kxChunk* chunk = serializer.allocate(sizeof(kxCylinderShapeData), 1);
	static_cast<kxCylinderShapeData*>(chunk->getData())->m_upAxis = 1;
	serializer.finalizeChunk(chunk, "kxCylinderShapeData", KX_SHAPE_CODE, &shape);
	chunk = serializer.allocate(sizeof(kxRigidBodyFloatData), 1);
	static_cast<kxRigidBodyFloatData*>(chunk->getData())->m_collisionObjectData.m_collisionShape =
		serializer.getUniquePointer(&shape);
	serializer.finalizeChunk(chunk, "kxRigidBodyFloatData", KX_RIGIDBODY_CODE, &body);
	serializer.serializeName("ground");
	serializer.finishSerialization();
	const unsigned char* bytes = serializer.getBufferPointer();
	return std::vector<unsigned char>(bytes, bytes + serializer.getCurrentBufferSize());
}

void putInt32(std::vector<unsigned char>& bytes, size_t offset, int32_t value)
{
	std::memcpy(bytes.data() + offset, &value, 4);
}

// Parses a copy in a block of exactly the given size, so that any read past
// the end lands outside the allocation; also runs the cross-checks, which
// must be safe on whatever parsed.
bool parseExact(const std::vector<unsigned char>& bytes, std::string* error = nullptr)
{
	std::vector<unsigned char> copy(bytes);
	kxSnapshotReader reader;
	const bool ok = reader.parse(copy.empty() ? nullptr : copy.data(), int(copy.size()));
	if (error)
		*error = reader.getError();
	if (ok)
	{
		EXPECT_STREQ(reader.getError(), "");
		reader.getCatalogue().checkStructureLengths();
		reader.checkChunkLengths();
		for (int i = 0; i < reader.getNumChunks(); i++)
			reader.getChunkStructureName(i);
	}
	else
		EXPECT_STRNE(reader.getError(), "");
	return ok;
}

TEST(kxSnapshotReader, DecodesAWrittenSnapshot)
{
	const std::vector<unsigned char> bytes = sampleSnapshot();
	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(bytes.data(), int(bytes.size()))) << reader.getError();
	ASSERT_EQ(reader.getNumChunks(), 3);
	EXPECT_STREQ(reader.getChunkStructureName(0), "kxCylinderShapeData");
	EXPECT_STREQ(reader.getChunkStructureName(1), "kxRigidBodyFloatData");
	EXPECT_EQ(reader.getChunkStructureName(2), nullptr);
	EXPECT_EQ(reader.getChunk(2).m_length, 8);  // "ground" + NUL, padded to 8
	EXPECT_EQ(reader.getCatalogueChunk().m_length, KX_CATALOGUE_LENGTH);
	EXPECT_TRUE(reader.checkChunkLengths()) << reader.getError();
	EXPECT_TRUE(reader.getCatalogue().checkStructureLengths()) << reader.getError();
	EXPECT_EQ(bytes.size(), size_t(12 + (20 + 60) + (20 + 480) + (20 + 8) + (20 + 8340)));
}

TEST(kxSnapshotReader, EveryTruncationIsRejected)
{
	const std::vector<unsigned char> bytes = sampleSnapshot();
	for (size_t n = 0; n < bytes.size(); n++)
	{
		const std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + n);
		ASSERT_FALSE(parseExact(prefix)) << "prefix of " << n << " bytes";
	}
}

TEST(kxSnapshotReader, MalformedInputsGiveTheirReason)
{
	const std::vector<unsigned char> good = sampleSnapshot();
	const size_t firstChunk = kHeaderLength;
	const size_t dnaData = good.size() - KX_CATALOGUE_LENGTH;
	const struct
	{
		const char* what;
		size_t offset;       // where to write
		int32_t value;       // int32 to write there
		const char* reason;  // part of the expected message
	} cases[] = {
		{"double-precision header", 6, int32_t(0x3876'5f64), "header"},
		{"chunk longer than the file", firstChunk + 4, 1 << 30, "claims"},
		{"negative chunk length", firstChunk + 4, -8, "claims"},
		{"negative record count", firstChunk + 16, -1, "record count"},
		{"structure index beyond the catalogue", firstChunk + 12, 61, "refers to structure"},
		{"catalogue tag \"TDNA\"", dnaData, 0x414e4454, "SDNA"},
		{"absurd name count", dnaData + 8, 0x7fffffff, "name count"},
		{"negative name count", dnaData + 8, -1, "name count"},
	};
	for (const auto& c : cases)
	{
		std::vector<unsigned char> bytes = good;
		putInt32(bytes, c.offset, c.value);
		std::string error;
		EXPECT_FALSE(parseExact(bytes, &error)) << c.what;
		EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
	}

	std::vector<unsigned char> trailing = good;
	trailing.push_back(0);
	std::string error;
	EXPECT_FALSE(parseExact(trailing, &error));
	EXPECT_NE(error.find("follow the catalogue"), std::string::npos) << error;

	std::vector<unsigned char> headerOnly(good.begin(), good.begin() + kHeaderLength);
	EXPECT_FALSE(parseExact(headerOnly, &error));
	EXPECT_NE(error.find("no catalogue"), std::string::npos) << error;
}

TEST(kxSnapshotReader, ChunkLengthCheckCatchesLayoutDrift)
{
	// A record 4 bytes short of its catalogue entry, as a host struct with a
	// missing field would write it. The writer's own check reports it where
	// assertions are on; the reader catches it in any build.
	kxDefaultSerializer serializer(1 << 16);
	serializer.startSerialization();
	int shape = 0;
	kxChunk* chunk = serializer.allocate(sizeof(kxConvexInternalShapeData) - 4, 1);
	{
		AssertCapture capture;
		serializer.finalizeChunk(chunk, "kxConvexInternalShapeData", KX_SHAPE_CODE, &shape);
		EXPECT_EQ(capture.failures(), AssertCapture::expected(1));
	}
	serializer.finishSerialization();
	kxSnapshotReader reader;
	ASSERT_TRUE(reader.parse(serializer.getBufferPointer(), serializer.getCurrentBufferSize())) << reader.getError();
	EXPECT_FALSE(reader.checkChunkLengths());
	EXPECT_NE(std::string(reader.getError()).find("kxConvexInternalShapeData"), std::string::npos);
}

TEST(kxSnapshotCatalogue, InconsistentLengthsAndNamesAreReported)
{
	std::vector<unsigned char> dna(kxGetBuiltInCatalogue(), kxGetBuiltInCatalogue() + KX_CATALOGUE_LENGTH);
	kxSnapshotCatalogue catalogue;
	ASSERT_TRUE(catalogue.parse(dna.data(), int(dna.size())));
	const int vector3 = catalogue.findStructure("kxVector3FloatData");
	ASSERT_GE(vector3, 0);
	const char* floats = catalogue.getName(catalogue.getFieldName(vector3, 0));
	ASSERT_STREQ(floats, "m_floats[4]");
	const size_t nameOffset = size_t(reinterpret_cast<const unsigned char*>(floats) - dna.data());
	const size_t lengthOffset =
		size_t(std::search(dna.begin(), dna.end(), std::begin("TLEN"), std::begin("TLEN") + 4) - dna.begin()) + 4;

	// Type length of kxVector3FloatData (type 13) changed: 16 no longer adds up.
	std::vector<unsigned char> wrongLength = dna;
	wrongLength[lengthOffset + 2 * catalogue.getStructureType(vector3)] = 20;
	kxSnapshotCatalogue changed;
	ASSERT_TRUE(changed.parse(wrongLength.data(), int(wrongLength.size())));
	EXPECT_FALSE(changed.checkStructureLengths());
	EXPECT_NE(std::string(changed.getError()).find("kxVector3FloatData"), std::string::npos) << changed.getError();

	// "m_floats[4]" -> "m_floats[4x": unterminated dimension.
	std::vector<unsigned char> badName = dna;
	badName[nameOffset + 10] = 'x';
	ASSERT_TRUE(changed.parse(badName.data(), int(badName.size())));
	EXPECT_EQ(changed.getFieldLength(vector3, 0), -1);
	EXPECT_FALSE(changed.checkStructureLengths());
	EXPECT_NE(std::string(changed.getError()).find("malformed"), std::string::npos);
}

// Deterministic fuzzing: byte flips and random overwrites of a real snapshot,
// and random strings behind a valid header. Decoding must stay in bounds
// (checked by the sanitizer build) and either succeed or give a reason.
TEST(kxSnapshotReader, CorruptedBytesNeverReadOutOfBounds)
{
	const std::vector<unsigned char> good = sampleSnapshot();
	uint32_t state = 12345;
	auto next = [&state]()
	{
		state = state * 1664525u + 1013904223u;
		return state >> 8;
	};
	int accepted = 0;
	for (int round = 0; round < 3000; round++)
	{
		std::vector<unsigned char> bytes = good;
		const int edits = 1 + int(next() % 4);
		for (int e = 0; e < edits; e++)
		{
			// Bias towards the headers and the catalogue's counts and indices.
			size_t at = next() % bytes.size();
			if (next() % 2)
				at = bytes.size() - KX_CATALOGUE_LENGTH + next() % 16;
			bytes[at] = (next() % 3 == 0) ? 0xff : uint8_t(next());
		}
		if (next() % 4 == 0)
			bytes.resize(next() % bytes.size());
		accepted += parseExact(bytes) ? 1 : 0;
	}
	for (int round = 0; round < 300; round++)
	{
		std::vector<unsigned char> bytes(good.begin(), good.begin() + kHeaderLength);
		const size_t length = next() % 200;
		for (size_t i = 0; i < length; i++)
			bytes.push_back(uint8_t(next()));
		parseExact(bytes);
	}
	// Flips in record data leave a decodable file, so some inputs must pass.
	EXPECT_GT(accepted, 0);
}
}  // namespace
