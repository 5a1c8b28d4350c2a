#ifndef HF_FLUID_DISPLAY_LISTS_H
#define HF_FLUID_DISPLAY_LISTS_H

// Display lists for the unchanging geometry of the fluids being drawn (their
// grounds), one per fluid, found by the fluid's address. A handful of
// fluids keep their lists; a further one takes the list used least recently.
// Whoever draws a list checks its key (GlDisplayList), so a list handed to
// another fluid, or kept for a fluid whose ground changed, is recorded anew.

#include "app/GlDisplayList.h"

class kxHfFluid;

class HfFluidDisplayLists
{
public:
	GlDisplayList& listFor(const kxHfFluid* fluid);

private:
	static const int kSlots = 4;
	struct Slot
	{
		const kxHfFluid* fluid = nullptr;
		unsigned long lastUse = 0;
		GlDisplayList list;
	};
	Slot m_slots[kSlots];
	unsigned long m_uses = 0;
};

#endif
