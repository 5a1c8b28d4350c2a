/*
 * Builds a sphere from sines and cosines, one quad strip per latitude band, with each unit-sphere
 * point serving as both normal and scaled position.
 */
#include "app/GlSphereBands.h"

#include <GL/gl.h>

namespace
{
// A latitude as the height and the ring radius of the unit sphere there.
struct Latitude
{
	kxScalar z;
	kxScalar ringRadius;
	explicit Latitude(kxScalar angle) : z(kxSin(angle)), ringRadius(kxCos(angle)) {}
};

void emitVertex(kxScalar radius, const Latitude& lat, kxScalar cosLng, kxScalar sinLng)
{
	const kxScalar x = cosLng * lat.ringRadius;
	const kxScalar y = sinLng * lat.ringRadius;
	// Sent before the vertex, because glVertex takes the normal current at that moment.
	glNormal3f(x, y, lat.z);
	glVertex3f(x * radius, y * radius, lat.z * radius);
}
}  // namespace

void glDrawSphereBands(kxScalar radius, int lats, int longs, bool upperFirst)
{
	for (int i = 0; i <= lats; ++i)
	{
		// With lats = 4, band 0 spans -135 to -90 degrees, where the negative cosine turns the
		// ring by half a turn; band 4 ends at +90.
		const Latitude lower(KX_PI * (kxScalar(-0.5) + kxScalar(i - 1) / kxScalar(lats)));
		const Latitude upper(KX_PI * (kxScalar(-0.5) + kxScalar(i) / kxScalar(lats)));
		const Latitude& first = upperFirst ? upper : lower;
		const Latitude& second = upperFirst ? lower : upper;

		glBegin(GL_QUAD_STRIP);
		for (int j = 0; j <= longs; ++j)
		{
			const kxScalar lng = KX_2_PI * kxScalar(j - 1) / kxScalar(longs);
			const kxScalar cosLng = kxCos(lng);
			const kxScalar sinLng = kxSin(lng);
			emitVertex(radius, first, cosLng, sinLng);
			emitVertex(radius, second, cosLng, sinLng);
		}
		glEnd();
	}
}
