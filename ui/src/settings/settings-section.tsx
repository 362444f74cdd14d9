import type { ComponentChildren } from "preact";

interface SettingsSectionProps {
  id: string;
  title: string;
  children: ComponentChildren;
}

/** One two-column section: the heading on the left, its content on the right. */
export function SettingsSection({ id, title, children }: SettingsSectionProps) {
  return (
    <section class="settings-section" aria-labelledby={id}>
      <h2 id={id} class="settings-heading">
        {title}
      </h2>
      <div class="settings-content">{children}</div>
    </section>
  );
}
