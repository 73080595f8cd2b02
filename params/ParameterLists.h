/*
 * Defines, as preprocessor lists, the name of every parameter that code binds to. Each list macro
 * takes a callback macro and expands it once per entry, so the same list can become an enum body,
 * an ID string table or a binding loop, and the entries keep one order everywhere. The layer list
 * takes two callbacks: one for IDs each layer owns and one for the global IDs every layer shares.
 * Repeated runs (oscillators, envelopes, LFOs, matrix slots) come from family macros that build
 * both the enumerator and the ID from a number or token. The whole effect list is spliced into the
 * layer list, so a layer's effect parameters keep the master chain's order.
 */
#pragma once

// The parameter lists that code binds to, each written once. A list is a macro that calls its
// argument once per parameter with (enumerator, ID without prefix); every enum, ID table and
// binding loop is generated from it, so an enumerator and its ID cannot drift apart.
//
// The parameter set itself (ranges, defaults, the order a host sees) is the row table in
// params/OrvaneParameters.cpp; the master rows there are generated from the effect list below.

// The 64 parameters of an effect chain, read by every layer chain (layer prefix) and by the master
// chain ("m_"). The list order is the order in which the master set creates them: the three
// parameters of the second group came later and follow the master's mono and limiter switches.
#define ORVANE_EFFECT_PARAMETERS(X)                                                                          \
    ORVANE_EFFECT_PARAMETERS_FIRST (X)                                                                       \
    ORVANE_EFFECT_PARAMETERS_LATER (X)

// The 61 effect parameters grouped by effect: chorus 6, delay 14, reverb 16, distortion 5,
// overdrive 5, vinyl 6 and EQ 9. Each group starts with its on switch. With ORVANE_LIST_ENUMERATOR
// this yields chorusOn = 0 through eqHiFreq = 60. ORVANE_EFFECT_PARAMETERS above names this macro
// before it is defined; that is valid because a macro body is only expanded where the list is
// used, and the same holds for the family macros the layer list names. Inserting an entry here
// renumbers every later effect enumerator, and inside the layer list it also renumbers every later
// layer enumerator.
#define ORVANE_EFFECT_PARAMETERS_FIRST(X)                                                                    \
    X (chorusOn, "chorus_on")                                                                                \
    X (chorusRate, "chorus_rate")                                                                            \
    X (chorusDepth, "chorus_depth")                                                                          \
    X (chorusMix, "chorus_mix")                                                                              \
    X (chorusMode, "chorus_mode")                                                                            \
    X (chorusWidth, "chorus_width")                                                                          \
    X (delayOn, "delay_on")                                                                                  \
    X (delayMode, "delay_mode")                                                                              \
    X (delayTime, "delay_time")                                                                              \
    X (delayFb, "delay_fb")                                                                                  \
    X (delayMix, "delay_mix")                                                                                \
    X (delayPingpong, "delay_pingpong")                                                                      \
    X (delayMod, "delay_mod")                                                                                \
    X (delayBpmsync, "delay_bpmsync")                                                                        \
    X (delayNote, "delay_note")                                                                              \
    X (delayHicut, "delay_hicut")                                                                            \
    X (delayLocut, "delay_locut")                                                                            \
    X (delayWidth, "delay_width")                                                                            \
    X (delayLevel, "delay_level")                                                                            \
    X (delayDuck, "delay_duck")                                                                              \
    X (reverbOn, "reverb_on")                                                                                \
    X (reverbMode, "reverb_mode")                                                                            \
    X (reverbPredelay, "reverb_predelay")                                                                    \
    X (reverbDecay, "reverb_decay")                                                                          \
    X (reverbDamping, "reverb_damping")                                                                      \
    X (reverbLocut, "reverb_locut")                                                                          \
    X (reverbSize, "reverb_size")                                                                            \
    X (reverbMix, "reverb_mix")                                                                              \
    X (reverbDiffusion, "reverb_diffusion")                                                                  \
    X (reverbCharacter, "reverb_character")                                                                  \
    X (reverbSaturation, "reverb_saturation")                                                                \
    X (reverbModRate, "reverb_mod_rate")                                                                     \
    X (reverbModDepth, "reverb_mod_depth")                                                                   \
    X (reverbShimmer, "reverb_shimmer")                                                                      \
    X (reverbShimmerPitch, "reverb_shimmer_pitch")                                                           \
    X (reverbDuck, "reverb_duck")                                                                            \
    X (distOn, "dist_on")                                                                                    \
    X (distDrive, "dist_drive")                                                                              \
    X (distFilter, "dist_filter")                                                                            \
    X (distLevel, "dist_level")                                                                              \
    X (distMix, "dist_mix")                                                                                  \
    X (odOn, "od_on")                                                                                        \
    X (odDrive, "od_drive")                                                                                  \
    X (odTone, "od_tone")                                                                                    \
    X (odLevel, "od_level")                                                                                  \
    X (odMix, "od_mix")                                                                                      \
    X (vinylOn, "vinyl_on")                                                                                  \
    X (vinylAge, "vinyl_age")                                                                                \
    X (vinylWarmth, "vinyl_warmth")                                                                          \
    X (vinylNoise, "vinyl_noise")                                                                            \
    X (vinylFlutter, "vinyl_flutter")                                                                        \
    X (vinylMix, "vinyl_mix")                                                                                \
    X (eqOn, "eq_on")                                                                                        \
    X (eqLocut, "eq_locut")                                                                                  \
    X (eqHicut, "eq_hicut")                                                                                  \
    X (eqLoGain, "eq_lo_gain")                                                                               \
    X (eqMidGain, "eq_mid_gain")                                                                             \
    X (eqHiGain, "eq_hi_gain")                                                                               \
    X (eqLoFreq, "eq_lo_freq")                                                                               \
    X (eqMidFreq, "eq_mid_freq")                                                                             \
    X (eqHiFreq, "eq_hi_freq")

// Entries 61 to 63 of the effect list: two vinyl parameters and one overdrive parameter. They sit
// after eqHiFreq rather than next to their effects. As a result, an effect's parameters do not
// form one contiguous run of enumerators, so code must not loop from an effect's on switch to its
// last parameter and assume that covers them all. Expanded with ORVANE_LIST_ENUMERATOR, this gives
// vinylWow = 61, vinylWowRate = 62 and odMode = 63. That brings the list to 64 entries, matching
// the count stated for the effect chain.
#define ORVANE_EFFECT_PARAMETERS_LATER(X)                                                                    \
    X (vinylWow, "vinyl_wow")                                                                                \
    X (vinylWowRate, "vinyl_wow_rate")                                                                       \
    X (odMode, "od_mode")

// The 204 parameters a layer engine binds. OWN (enumerator, ID) is bound as the layer prefix + ID;
// SHARED (enumerator, ID) is one global parameter that every layer binds by its bare ID. The effect
// list is part of it, as one run in its own order.
#define ORVANE_LAYER_PARAMETERS(OWN, SHARED)                                                                 \
    OWN (character, "character")                                                                             \
    SHARED (masterTune, "master_tune")                                                                       \
    ORVANE_OSCILLATOR_PARAMETERS (OWN, 1)                                                                    \
    ORVANE_OSCILLATOR_PARAMETERS (OWN, 2)                                                                    \
    ORVANE_OSCILLATOR_PARAMETERS (OWN, 3)                                                                    \
    OWN (fm2to1, "fm_2to1")                                                                                  \
    OWN (fm3to1, "fm_3to1")                                                                                  \
    OWN (fm3to2, "fm_3to2")                                                                                  \
    OWN (ringmodOn, "ringmod_on")                                                                            \
    OWN (ringmodLevel, "ringmod_level")                                                                      \
    OWN (ringmod1x2, "ringmod_1x2")                                                                          \
    OWN (ringmod1x3, "ringmod_1x3")                                                                          \
    OWN (subOn, "sub_on")                                                                                    \
    OWN (subLevel, "sub_level")                                                                              \
    OWN (noiseLevel, "noise_level")                                                                          \
    OWN (noiseType, "noise_type")                                                                            \
    OWN (noisePitch, "noise_pitch")                                                                          \
    OWN (noiseTrack, "noise_track")                                                                          \
    OWN (filterCutoff, "filter_cutoff")                                                                      \
    OWN (filterReso, "filter_reso")                                                                          \
    OWN (filterEgAmt, "filter_eg_amt")                                                                       \
    OWN (filterDrive, "filter_drive")                                                                        \
    OWN (filterKeytrack, "filter_keytrack")                                                                  \
    OWN (filterVel, "filter_vel")                                                                            \
    OWN (filterRouting, "filter_routing")                                                                    \
    ORVANE_ENVELOPE_PARAMETERS (OWN, feg)                                                                    \
    ORVANE_ENVELOPE_PARAMETERS (OWN, aeg)                                                                    \
    ORVANE_ENVELOPE_PARAMETERS (OWN, meg)                                                                    \
    OWN (pmFegVco1freq, "pm_feg_vco1freq")                                                                   \
    OWN (pmFegVco1pw, "pm_feg_vco1pw")                                                                       \
    OWN (pmFegFilter, "pm_feg_filter")                                                                       \
    OWN (pmVco2Vco1freq, "pm_vco2_vco1freq")                                                                 \
    OWN (pmVco2Vco1pw, "pm_vco2_vco1pw")                                                                     \
    OWN (pmVco2Filter, "pm_vco2_filter")                                                                     \
    OWN (pmVco3Vco1freq, "pm_vco3_vco1freq")                                                                 \
    OWN (pmVco3Vco2freq, "pm_vco3_vco2freq")                                                                 \
    OWN (pmVco3Filter, "pm_vco3_filter")                                                                     \
    OWN (analogDrift, "analog_drift")                                                                        \
    SHARED (pitchBendRange, "pitch_bend_range")                                                              \
    OWN (modWheelDest, "mod_wheel_dest")                                                                     \
    SHARED (masterVol, "master_vol")                                                                         \
    OWN (glideOn, "glide_on")                                                                                \
    OWN (glideTime, "glide_time")                                                                            \
    OWN (glideMode, "glide_mode")                                                                            \
    OWN (oscSync, "osc_sync")                                                                                \
    OWN (pwmDepth, "pwm_depth")                                                                              \
    OWN (unisonDetune, "unison_detune")                                                                      \
    OWN (stereoSpread, "stereo_spread")                                                                      \
    OWN (unisonVoices, "unison_voices")                                                                      \
    OWN (voiceMode, "voice_mode")                                                                            \
    OWN (velOn, "vel_on")                                                                                    \
    OWN (atOn, "at_on")                                                                                      \
    ORVANE_LFO_PARAMETERS (OWN, 1)                                                                           \
    ORVANE_LFO_PARAMETERS (OWN, 2)                                                                           \
    OWN (arpOn, "arp_on")                                                                                    \
    OWN (arpPattern, "arp_pattern")                                                                          \
    OWN (arpOctaves, "arp_octaves")                                                                          \
    OWN (arpGate, "arp_gate")                                                                                \
    OWN (arpSwing, "arp_swing")                                                                              \
    OWN (arpLatch, "arp_latch")                                                                              \
    OWN (arpPatternMode, "arp_pattern_mode")                                                                 \
    OWN (arpNoteLength, "arp_note_length")                                                                   \
    OWN (arpLengthRand, "arp_length_rand")                                                                   \
    OWN (arpVelRange, "arp_vel_range")                                                                       \
    OWN (arpVelBase, "arp_vel_base")                                                                         \
    OWN (arpVelMode, "arp_vel_mode")                                                                         \
    OWN (arpVelAmount, "arp_vel_amount")                                                                     \
    OWN (arpLatchMode, "arp_latch_mode")                                                                     \
    OWN (arpRate, "arp_rate")                                                                                \
    ORVANE_EFFECT_PARAMETERS (OWN)                                                                           \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 1)                                                                      \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 2)                                                                      \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 3)                                                                      \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 4)                                                                      \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 5)                                                                      \
    ORVANE_MOD_SLOT_PARAMETERS (OWN, 6)                                                                      \
    OWN (filterType, "filter_type")                                                                          \
    SHARED (macro1, "macro1")                                                                                \
    SHARED (macro2, "macro2")                                                                                \
    SHARED (macro3, "macro3")                                                                                \
    SHARED (macro4, "macro4")

// Families: the same run of parameters for each oscillator, envelope, LFO and matrix slot.
#define ORVANE_OSCILLATOR_PARAMETERS(X, n)                                                                   \
    X (vco##n##Pw, "vco" #n "_pw")                                                                           \
    X (vco##n##Oct, "vco" #n "_oct")                                                                         \
    X (vco##n##Tune, "vco" #n "_tune")                                                                       \
    X (vco##n##Level, "vco" #n "_level")                                                                     \
    X (vco##n##On, "vco" #n "_on")                                                                           \
    X (vco##n##Shape, "vco" #n "_shape")                                                                     \
    X (vco##n##Wave, "vco" #n "_wave")

// Seven stages per envelope, named from a bare token rather than a number. For e = aeg, the
// enumerator is pasted as aegDelay, and #e stringizes to "aeg", which the compiler joins with the
// adjacent "_delay" literal into "aeg_delay". The layer list expands this for feg, aeg and meg,
// giving 21 entries in that order. Because the token is pasted straight into the enumerator, it
// must be a valid identifier start, and the enumerators come out with a lowercase prefix such as
// fegLoop.
#define ORVANE_ENVELOPE_PARAMETERS(X, e)                                                                     \
    X (e##Delay, #e "_delay")                                                                                \
    X (e##Attack, #e "_attack")                                                                              \
    X (e##Hold, #e "_hold")                                                                                  \
    X (e##Decay, #e "_decay")                                                                                \
    X (e##Sustain, #e "_sustain")                                                                            \
    X (e##Release, #e "_release")                                                                            \
    X (e##Loop, #e "_loop")

// Seven parameters per LFO. With n = 2, lfo##n##Rate pastes to lfo2Rate, and "lfo" #n "_rate"
// becomes the three literals "lfo" "2" "_rate", which join into "lfo2_rate". The argument must be
// a single token for both the pasting and the stringizing to give these forms. The layer list
// expands LFOs 1 and 2, so 14 entries. LFO 1's seven all come before LFO 2's, so in the generated
// enum each LFO's parameters are contiguous.
#define ORVANE_LFO_PARAMETERS(X, n)                                                                          \
    X (lfo##n##Rate, "lfo" #n "_rate")                                                                       \
    X (lfo##n##Wave, "lfo" #n "_wave")                                                                       \
    X (lfo##n##Depth, "lfo" #n "_depth")                                                                     \
    X (lfo##n##Delay, "lfo" #n "_delay")                                                                     \
    X (lfo##n##Sync, "lfo" #n "_sync")                                                                       \
    X (lfo##n##Bpmsync, "lfo" #n "_bpmsync")                                                                 \
    X (lfo##n##Note, "lfo" #n "_note")

// Three parameters per modulation matrix slot: source, destination and amount. The layer list
// expands slots 1 to 6 in order, giving 18 entries. For n = 6, the entries are mod6Src, mod6Dest
// and mod6Amt, with IDs "mod6_src", "mod6_dest" and "mod6_amt". The slots follow the effect run
// and come before filterType and the four shared macros at the end of the layer list.
#define ORVANE_MOD_SLOT_PARAMETERS(X, n)                                                                     \
    X (mod##n##Src, "mod" #n "_src")                                                                         \
    X (mod##n##Dest, "mod" #n "_dest")                                                                       \
    X (mod##n##Amt, "mod" #n "_amt")

// Helpers that turn a list into enumerators and into IDs.
#define ORVANE_LIST_ENUMERATOR(name, id) name,
// Yields just the ID literal and a comma, so a list expanded with it can fill a brace-initialised
// array of strings; the trailing comma after the last entry is allowed there, just as in an enum
// body. Expanding the same list with ORVANE_LIST_ENUMERATOR makes each enumerator's value equal to
// its ID's array index, for example odMode = 63 and table[63] = "od_mode". For the layer list,
// passing the same helper for OWN and SHARED gives all 204 entries in one sequence. The IDs are
// bare, so a binder must still add the layer prefix to the owned ones.
#define ORVANE_LIST_ID(name, id) id,
