// Lift, moment and drag coefficients of the Zelvar's two airfoils, as the
// host's AirfoilCoeffFunc. They depend on the angle alone.
#pragma once

// The wing (vertical lift).
void VerticalLiftCoeff(double aoa, double mach, double reynolds, double* cl,
                       double* cm, double* cd);
// The fins (horizontal lift); they give no moment.
void HorizontalLiftCoeff(double aoa, double mach, double reynolds, double* cl,
                         double* cm, double* cd);

// Aspect ratios, shared by the airfoil definitions and their induced drag.
constexpr double kWingAspectRatio = 2.266;
constexpr double kFinAspectRatio = 1.5;
