// The library's filter as a member uses it: the page draws its list of choices.

export function filterOf(page) {
  const box = page.getByRole("combobox", { name: "กรองฟอนต์" });
  const listed = page.getByRole("listbox", { name: "กรองฟอนต์" });
  return {
    box,
    /** Opens the list and clicks the choice with this key. */
    async selectOption(key) {
      if ((await box.getAttribute("aria-expanded")) !== "true") await box.click();
      await listed.locator(`[data-key="${key}"]`).click();
      await listed.waitFor({ state: "detached" });
    },
    inputValue: () => box.getAttribute("data-value"),
    focus: () => box.focus(),
    /** The choices' texts, read from the opened list, which closes again. */
    async options() {
      await box.click();
      const texts = await listed.getByRole("option").allTextContents();
      await box.click();
      await listed.waitFor({ state: "detached" });
      return texts;
    },
  };
}
