/*
 * Finds a fluid's slot by address, or reuses the one with the smallest use stamp, empty slots (0)
 * first.
 */
#include "fluid/demo/HfFluidDisplayLists.h"

GlDisplayList& HfFluidDisplayLists::listFor(const kxHfFluid* fluid)
{
	Slot* chosen = &m_slots[0];
	for (Slot& slot : m_slots)
	{
		if (slot.fluid == fluid)
		{
			chosen = &slot;
			break;
		}
		if (slot.lastUse < chosen->lastUse)
			chosen = &slot;
	}
	chosen->fluid = fluid;
	chosen->lastUse = ++m_uses;
	return chosen->list;
}
