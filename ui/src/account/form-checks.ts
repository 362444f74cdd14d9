// The sign-in forms check themselves (the browser's own bubbles speak its language,
// not the page's): the first problem is shown on the form's error line in Thai.

export const EMAIL_MISSING = "กรุณากรอกอีเมล";
export const EMAIL_MALFORMED = "กรุณากรอกอีเมลให้ถูกต้อง เช่น name@example.com";
export const PASSWORD_MISSING = "กรุณากรอกรหัสผ่าน";
export const CODE_INCOMPLETE = "กรุณากรอกรหัสยืนยันให้ครบ 6 หลัก";

/** What is wrong with an input, judged by its own constraints; null when it is fine. */
export function problemOf(input: HTMLInputElement | null, missing: string, malformed: string): string | null {
  if (!input) return null;
  if (input.validity.valueMissing) return missing;
  if (!input.validity.valid) return malformed;
  return null;
}

/** The first problem among the checks, with its input focused and marked invalid. */
export function firstProblem(checks: Array<[HTMLInputElement | null, string | null]>): string | null {
  for (const [input] of checks) input?.removeAttribute("aria-invalid");
  for (const [input, problem] of checks) {
    if (problem === null) continue;
    input?.setAttribute("aria-invalid", "true");
    input?.focus();
    return problem;
  }
  return null;
}
